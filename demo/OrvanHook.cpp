// The demo product's hook library: one exported function.
#include "Product.h"

// The product version the library belongs to: 0x0200 for 2.0.
extern "C" __declspec(dllexport) int OrvanHookVersion() { return PRODUCT_VERSION_NUMBER; }
