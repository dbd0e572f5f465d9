#include "view/install.h"

void InstallView() {
}
