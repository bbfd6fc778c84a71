// SPDX-License-Identifier: MIT
// Running the user's shell: started and waited for, a missing shell reported with the system's
// reason, a killed one as abnormal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/headless/headless_platform.h"
#include "support/run_orvane.h"

namespace orvane {
namespace {

int RunWithShell(const std::string& shell, std::string& error) {
    setenv("SHELL", shell.c_str(), 1);
    HeadlessPlatform platform({});
    const int result = platform.RunShell(error);
    unsetenv("SHELL");
    return result;
}

TEST(RunShell, OutcomesOfTheShell) {
    test::TempDir dir;
    const std::string ok = dir / "ok.sh", failing = dir / "failing.sh", killed = dir / "killed.sh";
    std::ofstream(ok) << "#!/bin/sh\n[ \"$1\" = -i ] || exit 3\nexit 0\n";
    std::ofstream(failing) << "#!/bin/sh\nexit 1\n";
    std::ofstream(killed) << "#!/bin/sh\nkill -9 $$\n";
    for (const auto& f : {ok, failing, killed}) ASSERT_EQ(system(("chmod +x " + f).c_str()), 0);
    std::string error;
    EXPECT_EQ(RunWithShell(ok, error), 0);
    EXPECT_EQ(RunWithShell(failing, error), 0);  // the user's last command failed: still normal
    EXPECT_NE(RunWithShell(killed, error), 0);
    EXPECT_NE(error.find("signal 9"), std::string::npos) << error;
    EXPECT_EQ(RunWithShell(dir / "missing", error), -1);
    EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace orvane
