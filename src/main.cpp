// quintrel: batch experiments with autoregressive model fitting on simulated
// time series. Takes no arguments; reads quintrel.cnl in the working directory.
#include "control/quintrel.h"
#include "units/system_platform.h"

int main() {
  SystemPlatform platform;
  return quintrel(platform);
}
