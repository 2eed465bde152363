// main() of every test program: a QApplication on the offscreen platform, set up as the program
// sets its own up (its spin boxes read keys, commits and clicks as the program's do, its boxes
// closed to typing take no input method's text), then GoogleTest.
#include "platform/ui/PickOnly.h"
#include "platform/ui/SpinBoxKeys.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char **argv)
{
    // ctest lists the cases without the test environment, so the default must live here.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    ui::FilterSpinBoxKeys();
    ui::CloseBoxesToInputMethods();
    return RUN_ALL_TESTS();
}
