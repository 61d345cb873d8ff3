// The build's own payload, packed by the packer and embedded as the real
// SETUPFILES resource of this program, extracted byte for byte.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "setup/Storage.h"

using namespace testing_support;

TEST(ExtractSetupFiles, WritesTheMembersOfTheEmbeddedPayload) {
    const char* const members[3] = {PAYLOAD_MEMBER_0, PAYLOAD_MEMBER_1, PAYLOAD_MEMBER_2};
    TempDir dest;

    ExtractSetupFiles(dest.Path());

    for (int i = 0; i < 3; ++i) {
        std::string expected = ReadBytes(members[i]);
        EXPECT_FALSE(expected.empty()) << members[i];
        EXPECT_EQ(ReadBytes(dest / SetupFiles[i]), expected) << SetupFiles[i] << " from " << members[i];
    }
}
