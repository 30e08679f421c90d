/*
 * Defines the virtual destructor through which Release() deletes the derived object.
 */
#include "gvrefadmin.h"

GVRefAdmin::~GVRefAdmin() = default;
