#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/TestHome.h"

int main(int argc, char** argv)
{
    Halvoren::Test::SetUpTestHome();
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
