// Test entry: the application object exists for every test, as in setup.exe.
#include <gtest/gtest.h>

#include "vcl/Application.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vcl::TApplication application;
    application.SetTitle("Setup");
    return RUN_ALL_TESTS();
}
