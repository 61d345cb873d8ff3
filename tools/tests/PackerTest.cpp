// The payload packer run as a program: the stream it writes, and how it
// refuses bad input without leaving output behind or touching what OUTPUT
// names when that is not a regular file.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A temporary folder that lives as long as the object. Entries gives just the names, enough to
// find files left behind; Snapshot also shows a change to what an entry is or holds. Pass it by
// reference, since the destructor of a copy would delete the folder too.
class ScratchDir {
public:
    ScratchDir() {
        // A writable array, because mkdtemp puts the chosen name in place of the X characters.
        char pattern[] = "/tmp/packpayload_test.XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~ScratchDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    // The operator binds tighter than +, so "text " + dir / "a" + ": more" builds the path first
    // and needs no parentheses.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The names include "." and "..", so an expected set has to list them too.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        DIR* dir = opendir(path_.c_str());
        while (dirent* entry = readdir(dir)) names.insert(entry->d_name);
        closedir(dir);
        return names;
    }
    // Every entry with what it is: kind, link target, a file's bytes.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> entries;
        for (const std::string& name : Entries()) entries[name] = Describe(*this / name);
        return entries;
    }

private:
    static std::string Describe(const std::string& path) {
        struct stat info;
        // lstat looks at a link itself, so a link replaced by a file with the same bytes still
        // shows as a change.
        if (lstat(path.c_str(), &info) != 0) return "missing";
        if (S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            ssize_t length = readlink(path.c_str(), target, sizeof target);
            // readlink adds no terminating null, so the text is cut to the returned length; a
            // failure, -1, gives an empty target.
            return "link to " + std::string(target, length > 0 ? std::size_t(length) : 0);
        }
        // This has to come before the read below, which would wait for a writer when it opened a
        // FIFO.
        if (S_ISFIFO(info.st_mode)) return "fifo";
        if (S_ISDIR(info.st_mode)) return "folder";
        std::ifstream in(path, std::ios::binary);
        return "file: " + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before a packer run starts.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Follows links, so a link to nothing counts as not existing.
bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

struct PackResult {
    // The exit status of the shell command, or -1 when the shell did not exit normally.
    int exitCode;
    std::string errors;
};

// Runs the packer; a run that hangs is stopped after 20 s, with exit code 124.
PackResult Pack(const std::vector<std::string>& args, const ScratchDir& dir) {
    std::string command = "timeout 20 " PACKPAYLOAD;
    // The quotes keep each argument whole in the shell; an argument must not contain a single
    // quote itself.
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " 2>'" + dir / "stderr.txt" + "'";
    int status = std::system(command.c_str());
    PackResult run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "stderr.txt")};
    // Removed once its text is in the result, so that folder listings compared by the tests do not
    // contain it.
    std::remove((dir / "stderr.txt").c_str());
    return run;
}

// Builds the form expected for one member: four length bytes, lowest first, then the data. The 11
// bytes of "uninstaller" start with 0B 00 00 00, a member of 716800 bytes with 00 F0 0A 00, and an
// empty member is just four zero bytes.
std::string Record(const std::string& data) {
    std::string size(4, '\0');
    for (int i = 0; i < 4; ++i) size[i] = static_cast<char>(data.size() >> (8 * i));
    return size + data;
}

// Inflates one complete zlib stream that must fill the whole input.
std::string InflateWhole(const std::string& stream) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    std::string result;
    int status = Z_OK;
    // Any status but Z_OK ends the loop. A stream cut short does not run forever: once inflate can
    // make no progress it returns Z_BUF_ERROR, and the check after the loop reports it.
    while (status == Z_OK) {
        char chunk[65536];
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        // avail_out is the unused rest of the chunk, so the difference is what this call produced.
        result.append(chunk, sizeof chunk - z.avail_out);
    }
    inflateEnd(&z);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(status, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
    return result;
}

// Text, random bytes and zeros: more than the packer's chunk in one member.
std::string MixedBytes(std::size_t size) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes;
    while (bytes.size() < size) {
        bytes += "MZ text of a program, repeated in part ";
        for (int i = 0; i < 300; ++i) bytes += static_cast<char>(random());
        bytes += std::string(200, '\0');
    }
    // Each round adds 39 + 300 + 200 = 539 bytes, so the last one usually overshoots. For 716800
    // bytes, 1330 rounds make 716870 and the last 70 are cut off.
    bytes.resize(size);
    return bytes;
}

}  // namespace

TEST(Packer, WritesTheMembersAsOneFinishedZlibStream) {
    ScratchDir dir;
    // The first member takes several of the packer's 256 KiB reads (256, 256 and 188 KiB), the
    // second checks that an empty member still gets its length, and the third that the stream goes
    // on correctly after it.
    const std::string members[] = {MixedBytes(700 * 1024), "", "uninstaller"};
    WriteFile(dir / "main.exe", members[0]);
    WriteFile(dir / "hook.dll", members[1]);
    WriteFile(dir / "uninstall.exe", members[2]);

    PackResult run = Pack({dir / "main.exe", dir / "hook.dll", dir / "uninstall.exe", dir / "payload.bin"}, dir);

    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::string stream = ReadFile(dir / "payload.bin");
    // Guards the two header bytes indexed below.
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78) << "deflate with a 32 KiB window";
    // Without the cast, 0xDA would be negative where char is signed and would never equal the
    // constant.
    EXPECT_EQ(static_cast<unsigned char>(stream[1]), 0xDA) << "no dictionary, maximum compression";
    EXPECT_EQ(InflateWhole(stream), Record(members[0]) + Record(members[1]) + Record(members[2]));
    // The exact set also shows that the packer's temporary file is gone after a successful run.
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{".", "..", "main.exe", "hook.dll", "uninstall.exe", "payload.bin"}));
}

TEST(Packer, RefusesBadInputAndLeavesNoOutput) {
    ScratchDir dir;
    WriteFile(dir / "a", "member a");
    WriteFile(dir / "b", "member b");
    mkdir((dir / "folder").c_str(), 0755);
    mkfifo((dir / "fifo").c_str(), 0644);
    WriteFile(dir / "huge", "");
    // Exactly 2147483648 bytes, the smallest size the packer refuses. Extending the file writes no
    // data, and off_t(1) keeps the shift from overflowing an int.
    ASSERT_EQ(truncate((dir / "huge").c_str(), off_t(1) << 31), 0) << "a sparse file of 2 GiB";
    const std::string out = dir / "payload.bin";
    const struct {
        const char* why;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"no arguments", {}, "usage: packpayload MAIN_EXE HOOK_DLL UNINSTALLER OUTPUT"},
        {"too few", {dir / "a", dir / "b", out}, "usage: packpayload"},
        {"too many", {dir / "a", dir / "b", dir / "a", out, out}, "usage: packpayload"},
        {"missing member", {dir / "a", dir / "missing", dir / "b", out},
         "packpayload: cannot read member " + dir / "missing" + ": No such file or directory"},
        {"member is a folder", {dir / "a", dir / "b", dir / "folder", out},
         "packpayload: cannot read member " + dir / "folder" + ": not a regular file"},
        {"member is a FIFO with no writer", {dir / "a", dir / "fifo", dir / "b", out},
         "packpayload: cannot read member " + dir / "fifo" + ": not a regular file"},
        {"member is a device", {"/dev/null", dir / "a", dir / "b", out},
         "packpayload: cannot read member /dev/null: not a regular file"},
        {"member of 2 GiB", {dir / "huge", dir / "a", dir / "b", out},
         "packpayload: member " + dir / "huge" + " is 2147483648 bytes long; a member must be shorter than 2 GiB"},
        {"output folder missing", {dir / "a", dir / "b", dir / "a", dir / "nowhere/payload.bin"},
         "packpayload: cannot write " + dir / "nowhere/payload.bin" + ": No such file or directory"},
        {"output is a folder", {dir / "a", dir / "b", dir / "a", dir / "folder"},
         "packpayload: cannot write " + dir / "folder" + ": not a regular file"},
    };
    // Taken once for all cases: they share the folder, and no refused run may add or remove a
    // name.
    const std::set<std::string> before = dir.Entries();
    for (const auto& c : cases) {
        PackResult run = Pack(c.args, dir);
        EXPECT_EQ(run.exitCode, 1) << c.why;
        // Searched for as a part, since the usage text goes on after the words given here.
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.why << ": " << run.errors;
        EXPECT_EQ(dir.Entries(), before) << c.why << ": files left behind";
        // Entries does not look into subfolders, so a file written inside the folder named as
        // OUTPUT needs its own check.
        EXPECT_FALSE(Exists(dir / "folder/payload.bin")) << c.why;
    }
}

TEST(Packer, FailedRunKeepsAnEarlierOutputAsItWas) {
    ScratchDir dir;
    WriteFile(dir / "a", "member a");
    WriteFile(dir / "payload.bin", "earlier payload");

    // The first two members are good and the third is missing, so the run fails only after others
    // were opened.
    PackResult run = Pack({dir / "a", dir / "a", dir / "missing", dir / "payload.bin"}, dir);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadFile(dir / "payload.bin"), "earlier payload");
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{".", "..", "a", "payload.bin"}));
}

// The rename that puts the stream in place would replace whatever OUTPUT
// names: only a regular file may be replaced. A FIFO stands in for a device
// node, which the tests cannot make without risk.
TEST(Packer, RefusesAnOutputThatIsNotARegularFile) {
    ScratchDir dir;
    WriteFile(dir / "a", "member a");
    WriteFile(dir / "target.bin", "the link's target");
    ASSERT_EQ(symlink("target.bin", (dir / "link.bin").c_str()), 0);
    ASSERT_EQ(symlink("nothing.bin", (dir / "dangling.bin").c_str()), 0);
    // The target is made on the next line; a link can be created before what it names exists.
    ASSERT_EQ(symlink("folder", (dir / "folderlink").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    const struct {
        const char* why;
        std::string output;
        std::string reason;
    } cases[] = {
        {"a link to a regular file", dir / "link.bin", "a symbolic link; name the file it points to"},
        {"a link to nothing", dir / "dangling.bin", "a symbolic link; name the file it points to"},
        {"a link to a folder", dir / "folderlink", "a symbolic link; name the file it points to"},
        {"a FIFO", dir / "fifo", "not a regular file"},
    };
    // Names alone would not do here: a rename over "link.bin" keeps the name but turns "link to
    // target.bin" into "file: ...". The snapshot also holds the bytes of target.bin, so writing
    // through the link would show.
    const std::map<std::string, std::string> before = dir.Snapshot();
    for (const auto& c : cases) {
        PackResult run = Pack({dir / "a", dir / "a", dir / "a", c.output}, dir);
        EXPECT_EQ(run.exitCode, 1) << c.why;
        // Compared as a whole, so the run must print this one line and nothing else.
        EXPECT_EQ(run.errors, "packpayload: cannot write " + c.output + ": " + c.reason + "\n") << c.why;
        EXPECT_EQ(dir.Snapshot(), before) << c.why << ": the folder changed";
    }
}
