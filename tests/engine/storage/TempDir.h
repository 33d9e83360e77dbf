/*
 * Holds a TempDir from SetUp until TearDown. Dir() dereferences it, so call it only between the
 * two.
 */
#pragma once
// A fresh folder per test, removed afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TempDir.h"

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = std::make_unique<TempDir>("brawnfire-storage"); }
    void TearDown() override { dir_.reset(); }
    const std::filesystem::path& Dir() const { return dir_->Path(); }

private:
    std::unique_ptr<TempDir> dir_;
};
