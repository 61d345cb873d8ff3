// The product's other releases, found by the identity every release keeps:
// their versions compared as numbers, their records beneath the maker's key.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "Product.h"
#include "ReleaseSupport.h"
#include "TestSupport.h"
#include "setup/Releases.h"
#include "setup/SetupUtils.h"

using namespace testing_support;

namespace {

std::string Upper(std::string text) {
    // toupper is undefined for negative values, which a plain char may hold, hence the step
    // through unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Gives the order of two versions. If either text is no version, the test is marked as failed and
// 0 returned, so a case that expects equality cannot pass by accident.
int Compared(const char* a, const char* b) {
    const std::optional<TVersion> first = ParseVersion(a), second = ParseVersion(b);
    if (!first || !second) ADD_FAILURE() << a << " or " << b << " is no version";
    return first && second ? CompareVersions(*first, *second) : 0;
}

}  // namespace

// The cases cover what comparing as text gets wrong ("2.9" against "2.10"), missing parts counting
// as zero and leading zeros. The order must be exactly -1, 0 or 1, and swapping the two sides must
// turn its sign.
TEST(Versions, CompareAsNumbersPartByPart) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"2.0", "2.1", -1},   {"2.1", "2.10", -1},     {"2.9", "2.10", -1},  {"1.9", "2.0", -1},
        {"10.0", "9.99", 1},  {"2.0", "2.0", 0},       {"2.0", "2.0.0", 0},  {"02.1", "2.1", 0},
        {"2.0.1", "2.0", 1},  {"1.2.3.4", "1.2.3.5", -1}, {"999999999.0", "1.0", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Compared(c.a, c.b), c.order) << c.a << " against " << c.b;
        EXPECT_EQ(Compared(c.b, c.a), -c.order) << c.b << " against " << c.a;
    }
}

TEST(Versions, OnlyNumbersSeparatedByDotsAreVersions) {
    // A version has one to four parts of at most nine digits: 123456789 passes, while 1234567890
    // is refused for its tenth digit although it would fit in 32 bits.
    for (const char* text : {"", ".", "2.", ".2", "2..1", "2.x", "v2.0", "2.0 beta", " 2.0", "2.0 ", "-1.0", "+1.0",
                             "1.2.3.4.5", "1234567890.0", "2,0"})
        EXPECT_FALSE(ParseVersion(text)) << "'" << text << "'";
    for (const char* text : {"2", "2.0", "1.2.3.4", "123456789.0"}) EXPECT_TRUE(ParseVersion(text)) << text;
}

namespace {

// Works on the real registry and shell folders, so every release is cleared away before and after
// each test.
class ReleasesTest : public testing::Test {
protected:
    void SetUp() override { ForgetReleases(); }
    void TearDown() override { ForgetReleases(); }

    // A release's record naming a folder that holds its main program.
    void Installed(const std::string& version) {
        const std::string dir = FolderOf(version);
        CreateDirPath(dir);
        WriteBytes(dir + "\\" MAIN_EXE_NAME, "MZ");
        RecordRelease(version, dir);
    }
    // A release's record naming a folder that is gone.
    void Gone(const std::string& version) { RecordRelease(version, temp_ / ("gone " + version)); }
    // A key beneath the maker's, without a record.
    static void Foreign(const std::string& name) {
        HKEY key;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, platform::Wide(PRODUCT_MAKER_KEY "\\" + name).c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegCloseKey(key);
    }

    // Installed records this folder and In expects it, so both have to take it from here.
    std::string FolderOf(const std::string& version) const { return temp_ / ("Orvantis " + version); }

    // What the search found, as "own: ...; earlier: ..., ...; later: ...",
    // each release as its name, its folder ("-" for none) and "installed".
    std::string Found() const {
        const TInstalledReleases releases = FindInstalledReleases();
        std::string text = "own: " + Described(releases.Own()) + "; earlier:";
        // Earlier releases are written in the order the search returns them, each followed by a
        // comma, so the comparison checks their order as well.
        for (const TRelease& release : releases.found)
            if (release.order == TReleaseOrder::Earlier) text += " " + Described(&release) + ",";
        return text + " later: " + Described(releases.Later());
    }

    static std::string Described(const TRelease* release) {
        // Own and Later give a null pointer when there is no such release.
        if (!release) return "none";
        return release->name + " in " + (release->folder.empty() ? "-" : release->folder) +
               (release->installed ? " installed" : "");
    }

    std::string In(const std::string& version) const {
        return ReleaseName(version) + " in " + FolderOf(version) + " installed";
    }
    std::string GoneFrom(const std::string& version) const {
        // The slash binds tighter than the plus, so the folder's path is put together before it
        // joins the text.
        return ReleaseName(version) + " in " + temp_ / ("gone " + version);
    }

    TempDir temp_;
};

}  // namespace

TEST_F(ReleasesTest, FindsEachReleaseRecordedBeneathTheMakersKey) {
    const std::string own = PRODUCT_VERSION;
    const struct {
        const char* name;
        // Both functions run only in the loop at the end: first the one that records, then the one
        // that builds the expected text.
        std::function<void()> record;
        std::function<std::string()> found;
    } cases[] = {
        {"none", [] {}, [] { return std::string("own: none; earlier: later: none"); }},
        {"this release", [&] { Installed(own); }, [&] { return "own: " + In(own) + "; earlier: later: none"; }},
        {"one earlier", [&] { Installed(EarliestVersion); },
         [&] { return "own: none; earlier: " + In(EarliestVersion) + ", later: none"; }},
        {"two earlier, the later of them first",
         [&] {
             // Recorded with the lower version first, yet expected the other way round: for a
             // build numbered 2.0, 1.10 comes before 1.9 because 10 is greater than 9.
             Installed(EarliestVersion);
             Installed(EarlierVersion);
         },
         [&] { return "own: none; earlier: " + In(EarlierVersion) + ", " + In(EarliestVersion) + ", later: none"; }},
        {"one later", [&] { Installed(LaterVersion); },
         [&] { return "own: none; earlier: later: " + In(LaterVersion); }},
        {"every kind",
         [&] {
             Installed(LaterVersion);
             Installed(own);
             Installed(EarliestVersion);
         },
         [&] { return "own: " + In(own) + "; earlier: " + In(EarliestVersion) + ", later: " + In(LaterVersion); }},
        {"records whose folders are gone",
         [&] {
             Gone(own);
             Gone(EarlierVersion);
             // This one is expected to vanish: a later release is reported only when its folder
             // holds the program, while this release and earlier ones are listed with their
             // recorded folder, just without "installed".
             Gone(LaterVersion);
         },
         [&] { return "own: " + GoneFrom(own) + "; earlier: " + GoneFrom(EarlierVersion) + ", later: none"; }},
        {"records that name no folder to be found",
         [&] {
             // None of the three is a full path: a bare name, an empty text and a path relative to
             // the drive's current folder. The earlier releases are still listed, with "-" for the
             // folder.
             RecordRelease(EarlierVersion, "Orvantis");
             RecordRelease(EarliestVersion, "");
             RecordRelease(LaterVersion, "C:Orvantis");
         },
         [&] {
             return "own: none; earlier: " + ReleaseName(EarlierVersion) + " in -, " + ReleaseName(EarliestVersion) +
                    " in -, later: none";
         }},
        {"names in other letter case",
         [&] {
             Installed(EarliestVersion);
             // The name is matched without regard to case but reported as the key spells it. With
             // no record beneath it, the release has no folder, and 0.5 sorts after the earlier
             // release installed above.
             Foreign("orvantis 0.5");
             Foreign(Upper(PRODUCT_NAME));
         },
         [&] {
             return "own: " + Upper(PRODUCT_NAME) + " in -; earlier: " + In(EarliestVersion) +
                    ", orvantis 0.5 in -, later: none";
         }},
        {"keys that are no release's",
         [&] {
             // Each name breaks the pattern of family name, one space and version in its own way:
             // no version, nothing after the space, a letter as a part, no space, text after the
             // version, or another name altogether.
             for (const char* name : {PRODUCT_FAMILY, PRODUCT_FAMILY " ", PRODUCT_FAMILY " 1.x", PRODUCT_FAMILY "1.0",
                                      PRODUCT_FAMILY " 1.9 beta", "Other 1.0", "Settings"})
                 Foreign(name);
             // As numbers the two versions are equal, like 2.0 and 2.0.0, yet a key spelled this
             // way must not pass for this release.
             Foreign(std::string(PRODUCT_NAME) + ".0");
         },
         [] { return std::string("own: none; earlier: later: none"); }},
    };
    for (const auto& c : cases) {
        // The fixture clears only around the whole test, so each case has to remove the records of
        // the one before.
        ForgetReleases();
        c.record();
        EXPECT_EQ(Found(), c.found()) << c.name;
    }
}
