/*
 * Checks that an untouched prompter declines a question and offers no files.
 */
#include <gtest/gtest.h>

#include "common/prompter.h"

TEST(Prompter, SilentUntilInstalledAndRestorable) {
  EXPECT_FALSE(prompter().askYesNo("Save Preferences ?"));
  EXPECT_TRUE(prompter().openFiles("", "", "").empty());
}
