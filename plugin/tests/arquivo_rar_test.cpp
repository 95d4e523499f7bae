/*
 * Writes archives with TArquivoRar and reads them back with the external programs bsdtar and 7z,
 * so that the format is judged by readers other than the plug-in's own code. Each test works in
 * its own temporary folder: sources go into subfolders and the archive into the folder itself.
 * Counting the regular files at the top level therefore shows whether a temporary file was left
 * behind. Both programs must be installed where QProcess can find them.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "plugin/services/arquivo_rar.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace {

namespace fs = std::filesystem;

// Exit code of a program, and its standard output followed by its error output.
struct Saida {
  int codigo;
  std::string texto;
};

// Waits at most 30 seconds for the program to end.
Saida Rodar(const QString& programa, const QStringList& args) {
  QProcess p;
  p.start(programa, args);
  p.waitForFinished(30000);
  return {p.exitCode(), (p.readAllStandardOutput() + p.readAllStandardError()).toStdString()};
}

class ArquivoRarTest : public ::testing::Test {
protected:
  ~ArquivoRarTest() override {
    // With an error_code remove_all reports a failure there and does not throw, which a destructor
    // must not do.
    std::error_code ec;
    fs::remove_all(pasta, ec);
  }
  // Returns the full path of the new source, while the archive is expected to list only its base
  // name.
  std::string Criar(const std::string& nome, const std::string& dados) {
    fs::create_directories(pasta + "/origem");
    const std::string p = pasta + "/origem/" + nome;
    rtl::WriteFileBytes(p, dados);
    return p;
  }
  std::string pasta = rtl::MakeTempFolder("vst-rar-");
};

TEST_F(ArquivoRarTest, ArchiveReadsBackWithOtherToolsByBaseName) {
  // The three sources cover a long repetitive text, an accented name and an empty file.
  const std::string xml = "<?xml version=\"1.0\"?><nfeProc>" + std::string(5000, 'x') + "</nfeProc>\n";
  plugin::TArquivoRar rar(pasta + "/MARÇO.rar");
  rar.Adicionar(Criar("24031122233300018155001000000201100000201-NFe.xml", xml));
  rar.Adicionar(Criar("ação.xml", "acentos"));
  rar.Adicionar(Criar("vazio.xml", ""));
  // The umask belongs to the whole process, so it is changed only around Gravar and put back at
  // once.
  const mode_t mascara = ::umask(027);
  rar.Gravar();
  ::umask(mascara);

  const Saida lista = Rodar(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), QString::fromStdString(rar.Caminho())});
  EXPECT_EQ(0, lista.codigo) << lista.texto;
  EXPECT_EQ("24031122233300018155001000000201100000201-NFe.xml\nação.xml\nvazio.xml\n", lista.texto);
  const Saida teste = Rodar(QStringLiteral("7z"), {QStringLiteral("t"), QString::fromStdString(rar.Caminho())});
  EXPECT_EQ(0, teste.codigo) << teste.texto;
  EXPECT_NE(std::string::npos, teste.texto.find("Everything is Ok")) << teste.texto;
  const Saida conteudo =
      Rodar(QStringLiteral("bsdtar"), {QStringLiteral("-xOf"), QString::fromStdString(rar.Caminho()),
                                       QStringLiteral("24031122233300018155001000000201100000201-NFe.xml")});
  // texto includes the error output, so equality also shows that bsdtar printed no complaint.
  EXPECT_EQ(xml, conteudo.texto);
  // Readable by others as any new file of the user, not by its owner alone.
  const auto modo = fs::status(rar.Caminho()).permissions();
  // 0666 without the bits of 027 leaves 0640: the owner reads and writes, the group reads, others
  // get nothing.
  EXPECT_EQ(fs::perms(0666 & ~027), modo & fs::perms::all);
  // Nothing but the archive is left in its folder.
  int arquivos = 0;
  for (const auto& e : fs::directory_iterator(pasta)) arquivos += e.is_regular_file();
  EXPECT_EQ(1, arquivos);
}

TEST_F(ArquivoRarTest, SameNameReplacesAndAFailureKeepsTheEarlierArchive) {
  const std::string destino = pasta + "/ABRIL.rar";
  plugin::TArquivoRar primeiro(destino);
  primeiro.Adicionar(Criar("a.xml", "primeiro"));
  primeiro.Gravar();

  // Two files of one base name from different folders: the later one stays.
  fs::create_directories(pasta + "/outra");
  rtl::WriteFileBytes(pasta + "/outra/a.xml", "segundo");
  plugin::TArquivoRar segundo(destino);
  segundo.Adicionar(pasta + "/origem/a.xml");
  segundo.Adicionar(pasta + "/outra/a.xml");
  // The count is already 1 before Gravar, so the duplicate name is resolved while adding.
  EXPECT_EQ(1, segundo.Quantidade());
  segundo.Gravar();
  EXPECT_EQ("segundo", Rodar(QStringLiteral("bsdtar"),
                             {QStringLiteral("-xOf"), QString::fromStdString(destino), QStringLiteral("a.xml")})
                           .texto);

  plugin::TArquivoRar falho(destino);
  falho.Adicionar(pasta + "/origem/nao-existe.xml");
  // Adding a missing file is accepted; the error comes when Gravar needs its content. The listing
  // after it shows that the archive at the same path was left as it was.
  EXPECT_THROW(falho.Gravar(), rtl::EInOutError);
  EXPECT_EQ("a.xml\n", Rodar(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), QString::fromStdString(destino)}).texto);

  // A folder beneath a regular file cannot hold the archive.
  plugin::TArquivoRar semPasta(pasta + "/origem/a.xml/MAIO.rar");
  semPasta.Adicionar(pasta + "/origem/a.xml");
  EXPECT_THROW(semPasta.Gravar(), rtl::EInOutError);
  int arquivos = 0;
  // Only ABRIL.rar counts: origem and outra are folders, and both failed attempts must have left
  // nothing beside it.
  for (const auto& e : fs::directory_iterator(pasta)) arquivos += e.is_regular_file();
  EXPECT_EQ(1, arquivos) << "no temporary file is left";
}

}  // namespace
