/*
 * Connects the model to the views by way of InstallViewModelServices.
 */
#include "view/install.h"

#include "view/model_services.h"

void InstallView() {
  InstallViewModelServices();
}
