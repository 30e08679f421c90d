#include "gvtestenv.h"
class X : public QObject { Q_OBJECT };
GV_TEST_MAIN(X)
#include "tst_gvpop3.moc"
