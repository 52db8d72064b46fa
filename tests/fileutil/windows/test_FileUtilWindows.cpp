// The Windows build of the file utilities, run under Windows or wine: the cases shared with the
// Linux build, then what only this build does (command lines through CreateProcessA, CopyFileA,
// _stat64i32 and _mkdir, drive letters and backslashes, ANSI names and their UTF-8 form,
// attribute values converted to UTF-8, saves replacing their file through MoveFileExA).
#include "FileUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fileutil_cases.h"
#include "readline_cases.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

bool isFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A fresh folder under the temporary folder, as a path with a drive letter and "/" separators,
// removed with its content at the end.
class TempFolder
{
public:
    TempFolder()
    {
        char base[MAX_PATH + 1];
        const DWORD length = GetTempPathA(sizeof base, base);
        EXPECT_GT(length, 0u);
        char name[MAX_PATH + 1];
        EXPECT_NE(GetTempFileNameA(base, "gct", 0, name), 0u);
        DeleteFileA(name);
        EXPECT_TRUE(CreateDirectoryA(name, nullptr)) << name;
        native_ = name;
        path_ = normalizePath(native_);
    }
    ~TempFolder()
    {
        // SHFileOperation needs a list ending in two zero bytes.
        std::string from = native_;
        from.push_back('\0');
        SHFILEOPSTRUCTA operation = {};
        operation.wFunc = FO_DELETE;
        operation.pFrom = from.c_str();
        operation.fFlags = FOF_NO_UI;
        SHFileOperationA(&operation);
    }
    const std::string& path() const { return path_; }
    // The path with backslashes, as Windows programs hand it over.
    const std::string& native() const { return native_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string native_;
    std::string path_;
};

// No replacement left a temporary file in the folder.
void expectNoTemporaryFile(const TempFolder& dir)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir.native() + "\\*.tmp*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << found.cFileName;
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
    }
}

} // namespace

TEST(WindowsFileUtilText, NormalizePath)
{
    expectNormalizePathCases();
}

TEST(WindowsFileUtilText, SplitLastComponentAndFirstToken)
{
    expectSplitCases();
}

TEST(WindowsFileUtilFiles, ReadLineKeepsLineEnds)
{
    expectReadLineCalls(keepLineEndCases());
}

// The temporary folder has a drive letter; the shared cases go below it in both spellings.
TEST(WindowsFileUtilFiles, CreateDirectories)
{
    TempFolder dir;
    ASSERT_EQ(dir.native().substr(1, 2), ":\\");
    for (const CreateDirectoriesCase& c : createDirectoriesCases()) {
        std::string path = dir / c.below;
        EXPECT_EQ(createDirectories(path), 1) << c.below;
        EXPECT_EQ(path, dir / c.after) << c.below;
        EXPECT_TRUE(isFolder(dir / c.after)) << c.below;
    }
    std::string backslashed = dir.native() + "\\deep\\er\\";
    EXPECT_EQ(createDirectories(backslashed), 1);
    EXPECT_EQ(backslashed, dir / "deep/er");
    EXPECT_TRUE(isFolder(dir.native() + "\\deep\\er"));

    writeFile(dir / "file", "x");
    for (const char* below : {"file", "file/", "file/a/b"}) {
        std::string path = dir / below;
        EXPECT_EQ(createDirectories(path), 0) << below;
    }
    EXPECT_EQ(readFile(dir / "file"), "x");

    char cwd[MAX_PATH + 1];
    ASSERT_GT(GetCurrentDirectoryA(sizeof cwd, cwd), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.native().c_str()));
    std::string relative = "r1\\r2";
    EXPECT_EQ(createDirectories(relative), 1);
    EXPECT_EQ(relative, "r1/r2");
    ASSERT_TRUE(SetCurrentDirectoryA(cwd));
    EXPECT_TRUE(isFolder(dir / "r1/r2"));
}

TEST(WindowsFileUtilFiles, PathExists)
{
    TempFolder dir;
    writeFile(dir / "f.txt", "x");
    struct Case
    {
        std::string path;
        int expected;
        std::string after;
    } cases[] = {
        {dir / "f.txt", 1, dir / "f.txt"},
        {dir.native() + "\\f.txt", 1, dir.native() + "\\f.txt"},
        {dir.path(), 1, dir.path()},
        {dir.path() + "/", 1, dir.path()},
        {dir.native() + "\\", 1, dir.native() + "\\"},
        {dir / "missing", 0, dir / "missing"},
        {dir / "missing/", 0, dir / "missing"},
        {"", 0, ""},
    };
    for (Case& c : cases) {
        const std::string given = c.path;
        EXPECT_EQ(pathExists(c.path), c.expected) << given;
        EXPECT_EQ(c.path, c.after) << given;
    }
}

// Two names of one file are the same file; two files on one drive are not, although the C run
// time's stat gives every file the same inode number there.
TEST(WindowsFileUtilFiles, IsSameFile)
{
    TempFolder dir;
    writeFile(dir / "f", "x");
    writeFile(dir / "g", "x");
    EXPECT_EQ(isSameFile(dir / "f", dir.native() + "\\f"), 1);
    EXPECT_EQ(isSameFile(dir / "f", dir / "F"), 1);
    EXPECT_EQ(isSameFile(dir / "f", dir / "g"), 0);
    EXPECT_EQ(isSameFile(dir / "f", dir / "missing"), 0);
    EXPECT_EQ(isSameFile(dir / "missing", dir / "missing"), 1);
}

// CopyFileA copies the bytes (no line end conversion) over a longer file, prints nothing, and
// fails without a destination folder or source.
TEST(WindowsFileUtilFiles, CopyTextFile)
{
    TempFolder dir;
    writeFile(dir / "dst", std::string(100000, 'o'));
    for (const std::string& content : copyTextFileContents()) {
        writeFile(dir / "src", content);
        EXPECT_EQ(copyTextFile(dir.native() + "\\src", dir / "dst"), 1);
        EXPECT_EQ(readFile(dir / "dst"), content);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(copyTextFile(dir / "missing", dir / "dst2"), 0);
    EXPECT_EQ(copyTextFileQuietly(dir / "src", dir / "nofolder/dst"), 0);
    EXPECT_EQ(copyTextFile(dir / "src", dir / "nofolder/dst"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(GetFileAttributesA((dir.native() + "\\dst2").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Read in binary mode: line ends and a control-Z stay.
TEST(WindowsFileUtilFiles, ReadWholeFile)
{
    TempFolder dir;
    expectReadWholeFileCases(dir.path(), [](const std::string& path, const std::string& text) {
        writeFile(path, text);
    });
}

// runScript takes a whole command line: a batch file runs through cmd.exe, its exit status
// decides the result, and a program that cannot start gives -1 with the command line named.
TEST(WindowsFileUtilProcess, RunScriptResults)
{
    TempFolder dir;
    const std::string folder = dir.native() + "\\with blank";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    struct Case
    {
        const char* name;
        const char* body;
        int expected;
        const char* message;
    } cases[] = {
        {"ok.bat", "@echo ran> \"%~dp0ran.txt\"\r\n@exit /b 0\r\n", 0, ""},
        {"fails.bat", "@exit /b 3\r\n", -2,
         "An error happened during annotation of source code. \n"},
    };
    for (const Case& c : cases) {
        const std::string script = folder + "\\" + c.name;
        writeFile(script, c.body);
        testing::internal::CaptureStderr();
        EXPECT_EQ(runScript("\"" + script + "\""), c.expected) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
    }
    EXPECT_EQ(readFile(folder + "\\ran.txt"), "ran\r\n");

    // A program with arguments: cmd.exe's own exit status comes through.
    testing::internal::CaptureStderr();
    EXPECT_EQ(runScript("cmd.exe /c exit 0"), 0);
    EXPECT_EQ(runScript("cmd.exe /c exit 5"), -2);
    testing::internal::GetCapturedStderr();

    const std::string missing = "\"" + folder + "\\missing.exe\" arg";
    testing::internal::CaptureStderr();
    EXPECT_EQ(runScript(missing), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to invoke annotation helper tool " + missing + "\n");
}

// Names outside ASCII, in the ANSI code page: files and folders made, found and copied under them.
TEST(WindowsFileUtilFiles, NonAsciiNames)
{
    if (GetACP() != 1252) {
        GTEST_SKIP() << "ANSI code page " << GetACP() << ", the names below are for 1252";
    }
    TempFolder dir;
    std::string folder = dir / "d\xE9j\xE0/\xFC\xDF"; // "déjà/üß"
    EXPECT_EQ(createDirectories(folder), 1);
    std::string probe = folder;
    EXPECT_EQ(pathExists(probe), 1);
    writeFile(folder + "/\xE9t\xE9.txt", "caf\xE9\n");
    EXPECT_EQ(copyTextFile(folder + "/\xE9t\xE9.txt", dir / "copie \xE9.txt"), 1);
    EXPECT_EQ(readFile(dir / "copie \xE9.txt"), "caf\xE9\n");
    // The name the wide API sees is the character, not its bytes.
    EXPECT_NE(
        GetFileAttributesW(
            (std::wstring(dir.path().begin(), dir.path().end()) + L"/copie \u00e9.txt").c_str()),
        INVALID_FILE_ATTRIBUTES);
}

// Attribute values and saved paths arrive in the ANSI code page and leave as UTF-8.
TEST(WindowsFileUtilText, AnsiToUtf8)
{
    std::string utf8 = "old";
    EXPECT_TRUE(ansiToUtf8("", utf8));
    EXPECT_EQ(utf8, "");
    EXPECT_TRUE(ansiToUtf8("plain & <ascii>", utf8));
    EXPECT_EQ(utf8, "plain & <ascii>");
    if (GetACP() != 1252) {
        GTEST_SKIP() << "ANSI code page " << GetACP() << ", the cases below are for 1252";
    }
    struct Case
    {
        const char* ansi;
        const char* utf8;
    } cases[] = {
        {"d\xE9j\xE0", "d\xC3\xA9j\xC3\xA0"},
        {"\x80 5", "\xE2\x82\xAC 5"}, // the euro sign
        {"C:\\Daten\\\xFC\xDF.xml", "C:\\Daten\\\xC3\xBC\xC3\x9F.xml"},
        {"\xFF", "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ansiToUtf8(c.ansi, utf8)) << c.ansi;
        EXPECT_EQ(utf8, c.utf8) << c.ansi;
    }
}

// Values in the ANSI code page are stored as UTF-8; a missing value leaves the attribute.
TEST(WindowsFileUtilXml, AttributeSettersStoreUtf8)
{
    expectAttributeSetterCases();
    if (GetACP() != 1252) {
        GTEST_SKIP() << "ANSI code page " << GetACP() << ", the cases below are for 1252";
    }
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr element = xmlNewDocNode(doc, nullptr, BAD_CAST "E", nullptr);
    xmlDocSetRootElement(doc, element);
    EXPECT_EQ(setAttributeFromCString(element, "a", "d\xE9j\xE0 \x80 5"), 1);
    EXPECT_EQ(attributeText(element, "a"), "d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC 5");
    const std::string path = "C:\\Daten\\\xFC\xDF.c";
    EXPECT_EQ(setAttribute(element, "b", path), 1);
    EXPECT_EQ(attributeText(element, "b"), "C:\\Daten\\\xC3\xBC\xC3\x9F.c");
    EXPECT_EQ(setAttributeFromCString(element, "a", nullptr), 0);
    EXPECT_EQ(setAttributeFromCString(element, "b", nullptr), 0);
    EXPECT_EQ(attributeText(element, "a"), "d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC 5");
    EXPECT_EQ(attributeText(element, "b"), "C:\\Daten\\\xC3\xBC\xC3\x9F.c");
    xmlFreeDoc(doc);
}

// The shared cases below the temporary folder; wine's view of /dev/full takes no write, so a save
// there must fail rather than count as done.
TEST(WindowsFileUtilXml, SaveNodeAsDocument)
{
    TempFolder dir;
    const char* full = "Z:/dev/full";
    expectSaveNodeAsDocumentCases(dir.path(),
                                  GetFileAttributesA(full) != INVALID_FILE_ATTRIBUTES ? full : "");
    // Every save went through a temporary file that is gone again.
    expectNoTemporaryFile(dir);
}

// A save into a folder named in the ANSI code page, given with backslashes, over an older file.
TEST(WindowsFileUtilXml, SaveNodeAsDocumentIntoNonAsciiFolder)
{
    if (GetACP() != 1252) {
        GTEST_SKIP() << "ANSI code page " << GetACP() << ", the names below are for 1252";
    }
    TempFolder dir;
    std::string folder = dir / "d\xE9j\xE0"; // "déjà"
    ASSERT_EQ(createDirectories(folder), 1);
    const std::string native = dir.native() + "\\d\xE9j\xE0\\r\xE9sum\xE9.xml";
    writeFile(native, "old");
    // Stored as UTF-8, saved as a character reference, as on Linux.
    xmlNodePtr element = xmlNewNode(nullptr, BAD_CAST "R");
    ASSERT_EQ(setAttributeFromCString(element, "name", "\xE9t\xE9"), 1);
    EXPECT_EQ(saveNodeAsDocument(element, native.c_str()), 1);
    xmlFreeNode(element);
    EXPECT_EQ(readFile(folder + "/r\xE9sum\xE9.xml"),
              "<?xml version=\"1.0\"?>\n<R name=\"&#xE9;t&#xE9;\"/>\n");
    // The name the wide API sees is the characters, not their bytes.
    const std::wstring wide = std::wstring(dir.path().begin(), dir.path().end()) +
                              L"/d\u00e9j\u00e0/r\u00e9sum\u00e9.xml";
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Run by tools/run_windows_tests.sh on its own with a file size limit of
// GOALCOV_FILE_SIZE_LIMIT bytes, as on a full disk: a save that cannot be written leaves the old
// file whole and no temporary file beside it.
TEST(WindowsFileUtilXml, SaveOnAFullDiskKeepsTheOldFile)
{
    const char* limit = std::getenv("GOALCOV_FILE_SIZE_LIMIT");
    if (limit == nullptr) {
        GTEST_SKIP() << "runs only under a file size limit (GOALCOV_FILE_SIZE_LIMIT)";
    }
    TempFolder dir;
    const std::string target = dir / "global.xml";
    writeFile(target, "<?xml version=\"1.0\"?>\n<Old/>\n");
    xmlNodePtr element = xmlNewNode(nullptr, BAD_CAST "New");
    const std::string text(2 * std::strtoul(limit, nullptr, 10), 'x');
    xmlNodeAddContent(element, BAD_CAST text.c_str());
    EXPECT_EQ(saveNodeAsDocument(element, target.c_str()), 0);
    xmlFreeNode(element);
    // Compared whole, so a failure does not print the cut new text.
    EXPECT_TRUE(readFile(target) == "<?xml version=\"1.0\"?>\n<Old/>\n");
    expectNoTemporaryFile(dir);
}
