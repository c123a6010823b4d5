// Must not compile against the core: no core library links Qt.
#include <QString>
