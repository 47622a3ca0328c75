/*
 * The lookup tables are filled first, because the tests build and search positions.
 */
#include <gtest/gtest.h>

#include "board/tables.h"

int main(int argc, char** argv) {
    quellark::init_tables();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
