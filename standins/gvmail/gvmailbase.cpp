/*
 * Gives GVMailBase a default constructor and a virtual destructor; it holds no data.
 */
#include "gvmailbase.h"

GVMailBase::GVMailBase() = default;

GVMailBase::~GVMailBase() = default;
