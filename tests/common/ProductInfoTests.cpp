#include "common/ProductInfo.h"

#include <gtest/gtest.h>

#include <string>

TEST (ProductInfo, NamesTheReleasedVersion)
{
    EXPECT_EQ (std::string (quillbeat::kVersionString), "2.5.0");
    EXPECT_EQ (std::string (quillbeat::kProductName), "Quillbeat");
}
