/*
 * Checks the ini classes, the file helpers and the owning collection. The ini tests write through
 * TIniFile and then read the bytes, or open a fresh TMemIniFile, so they see what reached the disk
 * and not what the writer holds in memory. The file tests work in a TempDir and list it afterwards
 * to show that a write leaves no temporary file behind. HostFolder depends on process-wide
 * settings, so its test changes them in a fixed order.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include <unistd.h>

#include "rtl/collection.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/ini.h"

using namespace rtl;

namespace {
struct TempDir {
  std::string path = MakeTempFolder("rtl_test_");
  ~TempDir() { std::filesystem::remove_all(path); }
};
}  // namespace

TEST(Ini, WritingOneKeyLeavesEveryOtherLineByteIdentical) {
  TempDir dir;
  const std::string file = dir.path + "Zendro.ini";
  const std::string original =
      "; host settings\r\n[General]\r\nStoreDefault=1\r\nDBSuporte = C:\\Dados\\SUP.FDB\r\n\r\n"
      "[Outra]\nchave=valor\n  [\xDAltima]  \r\nx=\xE7\r\n";  // mixed endings and a 1252 byte
  WriteFileBytes(file, original);
  TIniFile ini(file, TextEncoding::Win1252);
  EXPECT_EQ(ini.ReadString("general", "dbsuporte", ""), "C:\\Dados\\SUP.FDB");
  EXPECT_EQ(ini.ReadInteger("GENERAL", "StoreDefault", 0), 1);
  // The file is decoded as Windows-1252, so its single byte for Ú matches the UTF-8 name asked
  // for. Blanks around the section's brackets do not matter.
  EXPECT_EQ(ini.ReadString("Última", "x", ""), "ç");
  // The key is found whatever its case, and the spelling already in the file is kept.
  ini.WriteString("General", "storedefault", "2");
  std::string expected = original;
  // 14 is the length of "StoreDefault=1", so just that text is exchanged and the rest of the
  // expected file stays as written.
  expected.replace(expected.find("StoreDefault=1"), 14, "StoreDefault=2");
  EXPECT_EQ(ReadFileBytes(file), expected);

  // A new key goes after the last key of its section, ahead of the blank line, and takes the \r\n
  // ending used there.
  ini.WriteString("General", "DefDANFE", "1");
  TMemIniFile again(file, TextEncoding::Win1252);
  EXPECT_TRUE(again.ReadBool("General", "DefDANFE", false));
  EXPECT_EQ(again.ReadSection("General"), (std::vector<std::string>{"StoreDefault", "DBSuporte", "DefDANFE"}));
  EXPECT_EQ(ReadFileBytes(file).find("DBSuporte = C:\\Dados\\SUP.FDB\r\nDefDANFE=1\r\n\r\n[Outra]\nchave=valor\n"),
            ReadFileBytes(file).find("DBSuporte"));
  // Writing to a section that does not exist creates it.
  ini.WriteString("Nova", "k", "v");
  EXPECT_TRUE(TMemIniFile(file, TextEncoding::Win1252).SectionExists("NOVA"));
  ini.EraseSection("outra");
  EXPECT_FALSE(TMemIniFile(file, TextEncoding::Win1252).SectionExists("Outra"));
}

TEST(Ini, TextFormAndDefaults) {
  TMemIniFile ini;
  ini.SetText("[A]\nx=1\ny=abc\nz = \t valor com  espaço \t\nw=   \n");
  // Text that is no number gives the default, the same as a missing key would.
  EXPECT_EQ(ini.ReadInteger("A", "y", 7), 7);
  // Values are read without the blanks around them, blanks inside stay.
  EXPECT_EQ(ini.ReadString("A", "z", ""), "valor com  espaço");
  // A key holding nothing but blanks still counts as present, so the default is not used; a
  // missing section, below, does give it.
  EXPECT_EQ(ini.ReadString("A", "w", "def"), "");
  EXPECT_EQ(ini.ReadString("B", "x", "def"), "def");
  ini.WriteFloat("A", "f", 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("A", "f", 0), 1.5);
  // The object was made without a file name, so there is nowhere to write.
  EXPECT_THROW(ini.UpdateFile(), EInOutError);
}

TEST(Files, CaseInsensitiveLookupAndAtomicWrite) {
  TempDir dir;
  ForceDirectories(dir.path + "Nota/Sub");
  WriteFileBytes(dir.path + "Nota/Sub/123-NFe.xml", "<x/>");
  // Folders as well as the file name are matched without regard to case, and the result carries
  // the spelling found on disk.
  EXPECT_EQ(FindFileCaseInsensitive(dir.path + "nota/SUB/123-nfe.xml"), dir.path + "Nota/Sub/123-NFe.xml");
  EXPECT_EQ(FindFileCaseInsensitive(dir.path + "nota/SUB/124-nfe.xml"), "");
  // The mask ignores case too, and the names come back without their folder.
  EXPECT_EQ(ListFiles(dir.path + "Nota/Sub", "*.XML"), std::vector<std::string>{"123-NFe.xml"});
  EXPECT_TRUE(MatchesMask("nfe_v4.00.xsd", "nfe_v*.xsd"));
  EXPECT_FALSE(MatchesMask("nfe_v4.00.xml", "nfe_v*.xsd"));
  // a path beneath a regular file cannot be written
  EXPECT_THROW(WriteFileBytes(dir.path + "Nota/Sub/123-NFe.xml/x", "data"), EInOutError);
  EXPECT_THROW(ReadFileBytes(dir.path + "absent"), EFOpenError);
  // Only the dot in the last part of the path starts an extension; the one in folder b.c stays.
  EXPECT_EQ(ChangeFileExt("/a/b.c/d.xml", ".pdf"), "/a/b.c/d.pdf");
  EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(NormalizePath("Schemas\\ve400\\"), "Schemas/ve400/");
}

TEST(Files, ThreadsSavingTheSameFileAtOnceAllSucceed) {
  // Both modes must keep the same promise to simultaneous writers, so the whole scenario runs once
  // for each.
  for (const WriteMode modo : {WriteMode::Durable, WriteMode::Regenerable}) {
    SCOPED_TRACE(static_cast<int>(modo));
    TempDir dir;
    const std::string file = dir.path + "mesmo.xml";
    // An exception leaving a thread's function would end the process, so failures are counted
    // instead. Two threads count, hence the atomic.
    std::atomic<int> falhas{0};
    auto gravar = [&](const std::string& texto) {
      for (int i = 0; i < 200; ++i) {
        try {
          WriteFileBytes(file, texto, modo);
        } catch (const EInOutError&) {
          ++falhas;
        }
      }
    };
    // Each thread writes one repeated letter, so a mixture of the two contents would show.
    std::thread a(gravar, std::string(4096, 'a')), b(gravar, std::string(4096, 'b'));
    a.join();
    b.join();
    EXPECT_EQ(falhas, 0);
    const std::string lido = ReadFileBytes(file);
    // Which thread writes last is open, but the file must be one of the two texts in full.
    EXPECT_TRUE(lido == std::string(4096, 'a') || lido == std::string(4096, 'b'));
    EXPECT_EQ(ListFiles(dir.path, "*"), std::vector<std::string>{"mesmo.xml"});
  }
}

// A print written again takes the place of the old file whole; what is no
// regular file is never swapped away.
TEST(Files, ARegenerableFileReplacesTheOldOneAndLeavesOtherEntriesAlone) {
  TempDir dir;
  const std::string file = dir.path + "nota.pdf";
  WriteFileBytes(file, "primeiro", WriteMode::Regenerable);
  WriteFileBytes(file, "segundo, mais longo", WriteMode::Regenerable);
  EXPECT_EQ(ReadFileBytes(file), "segundo, mais longo");
  // A shorter text after a longer one shows that no tail of the old content remains.
  WriteFileBytes(file, "3", WriteMode::Regenerable);
  EXPECT_EQ(ReadFileBytes(file), "3");
  EXPECT_EQ(ListFiles(dir.path, "*"), std::vector<std::string>{"nota.pdf"});

  ForceDirectories(dir.path + "pasta");
  WriteFileBytes(dir.path + "pasta/dentro.txt", "x");
  // The target is a folder: the write raises, and the checks that follow show the folder and its
  // content untouched and no temporary file beside it.
  EXPECT_THROW(WriteFileBytes(dir.path + "pasta", "texto", WriteMode::Regenerable), EInOutError);
  EXPECT_TRUE(DirectoryExists(dir.path + "pasta"));
  EXPECT_EQ(ReadFileBytes(dir.path + "pasta/dentro.txt"), "x");
  EXPECT_EQ(ListFiles(dir.path, "*"), std::vector<std::string>{"nota.pdf"});

  // The link's target is a relative name, which the system resolves from the folder the link is
  // in.
  ASSERT_EQ(::symlink("nota.pdf", (dir.path + "elo.pdf").c_str()), 0);
  WriteFileBytes(dir.path + "elo.pdf", "novo", WriteMode::Regenerable);
  EXPECT_EQ(ReadFileBytes(dir.path + "elo.pdf"), "novo");
  EXPECT_EQ(ReadFileBytes(file), "3");  // the link itself is replaced, as a rename does
}

TEST(Files, HostFolderRule) {
  SetHostFolder("/opt/zendro");
  // HostFolder ends with a slash even when the folder was given without one, so callers can append
  // names directly.
  EXPECT_EQ(HostFolder(), "/opt/zendro/");
  SetHostFolder("");
  // ZENDRO_HOME is read when HostFolder is called, not once at start. It is removed again below so
  // that later tests do not find it.
  setenv("ZENDRO_HOME", "/srv/z", 1);
  EXPECT_EQ(HostFolder(), "/srv/z/");
  unsetenv("ZENDRO_HOME");
  EXPECT_EQ(HostFolder().back(), '/');
}

namespace {
struct Item {
  int v = 0;
  std::string s = "x";
};
}  // namespace

TEST(Collection, OwnsItemsCopiesDeeplyAndChecksIndexes) {
  TCollectionOf<Item> a;
  // New and Insert return a reference to the item just added, which can be filled in directly.
  a.New().v = 1;
  a.New().v = 2;
  a.Insert(0).v = 0;
  // The copy has items of its own, so writing 99 into b leaves a unchanged.
  TCollectionOf<Item> b = a;
  b[1].v = 99;
  EXPECT_EQ(a[1].v, 1);
  EXPECT_EQ(b.Count(), 3);
  a.Delete(0);
  // Deleting moves the later items down, so the item that was at 1 is now at 0.
  EXPECT_EQ(a[0].v, 1);
  try {
    a.Items(5);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "Índice de lista fora dos limites (5)");
  }
  EXPECT_THROW(a.Insert(9), EListError);
  int sum = 0;
  for (const auto& it : b) sum += it.v;
  // The copy still holds 0, 99 and 2; deleting from a did not touch it.
  EXPECT_EQ(sum, 101);
}
