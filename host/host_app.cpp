/*
 * Prepares the host folder, then loads the plug-in library and drives it from a main window. The
 * options come first, and the connection, the files and the window all take their paths and login
 * from them. Carregar resolves the library's entry points and must succeed before AbrirPlugin is
 * of use. In the other direction the plug-in calls the two C functions at the end, which append to
 * one process-wide list that ChamadasDoPlugin exposes.
 */
#include "host_app.h"

#include <dlfcn.h>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <stdexcept>

#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/ini.h"
#include "rtl/numbers.h"

namespace host {

namespace {
// Built on first use, so the list exists even for a call made while the library is still being
// loaded.
std::vector<std::string>& Chamadas() {
  static std::vector<std::string> c;
  return c;
}

// Flushed line by line so that a reader on a pipe sees each call at once, and a later crash does
// not lose it.
void Registrar(const std::string& linha) {
  Chamadas().push_back(linha);
  std::fprintf(stdout, "%s\n", linha.c_str());
  std::fflush(stdout);
}

// The library beside the executable, else the one of the build tree.
std::string BibliotecaPadrao() {
  // Found through the running executable's own path, so the current directory does not matter.
  // When the link cannot be read, the error code leaves the path empty instead of raising.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string aoLado = ec ? std::string() : (exe.parent_path() / "libvestrel.so").string();
  if (!aoLado.empty() && rtl::FileExists(aoLado)) return aoLado;
#ifdef VST_HOST_PLUGIN_LIBRARY
  return VST_HOST_PLUGIN_LIBRARY;
#else
  return aoLado;
#endif
}

QString Largo(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }
}  // namespace

const std::vector<std::string>& ChamadasDoPlugin() { return Chamadas(); }

const char* const kUso =
    "uso: vst-host [--library ARQUIVO] [--caption TEXTO] [--plugin-number N]\n"
    "              [--database CAMINHO] [--user USUARIO] [--password SENHA]\n"
    "              [--centre NOME=CAMINHO]... [--email-nfe ENDERECO]\n"
    "              [--no-open] [--quit-after MS]\n"
    "A senha também pode vir da variável ZENDRO_DB_PASSWORD.";

// Later arguments override earlier ones, except --centre, which adds up. An unknown option or a
// missing value raises.
TOpcoesHost LerOpcoes(const std::vector<std::string>& args) {
  TOpcoesHost o;
  o.biblioteca = BibliotecaPadrao();
  o.banco = rtl::HostFolder() + "Dados/ZENDRO.FDB";
  // Read before the arguments, so --password wins over the environment.
  if (const char* s = std::getenv("ZENDRO_DB_PASSWORD")) o.senha = s;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves the loop's own index past it: at i = 0, "--caption X"
    // returns args[1] and the loop goes on at 2. Call it once per option.
    auto valor = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(std::string(a) + " sem valor\n" + kUso);
      return args[++i];
    };
    auto inteiro = [&] {
      int n = 0;
      const std::string& v = valor();
      if (!rtl::TryStrToInt(v, n)) throw std::invalid_argument(a + ": número inválido: " + v + "\n" + kUso);
      return n;
    };
    if (a == "--library") o.biblioteca = valor();
    else if (a == "--caption") o.caption = valor();
    else if (a == "--plugin-number") o.numeroPlugin = inteiro();
    else if (a == "--database") o.banco = valor();
    else if (a == "--user") o.usuario = valor();
    else if (a == "--password") o.senha = valor();
    else if (a == "--centre") {
      const std::string& v = valor();
      const size_t igual = v.find('=');
      // Only the first "=" splits, so "SUL=/d/a=b.fdb" gives "SUL" and "/d/a=b.fdb". An empty name
      // is refused; an empty path is not.
      if (igual == std::string::npos || igual == 0)
        throw std::invalid_argument("--centre: use NOME=CAMINHO\n" + std::string(kUso));
      o.centros.push_back({v.substr(0, igual), v.substr(igual + 1)});
    }
    else if (a == "--email-nfe") o.emailNFe = valor();
    else if (a == "--no-open") o.abrir = false;
    else if (a == "--quit-after") o.sairApos = inteiro();
    else throw std::invalid_argument("opção desconhecida: " + a + "\n" + kUso);
  }
  // Has to wait until the loop is over, so that a --database given anywhere on the line reaches
  // the default centre.
  if (o.centros.empty()) o.centros.push_back({"CORVAN", o.banco});
  return o;
}

TConexaoHost::TConexaoHost(const TOpcoesHost& opcoes) {
  banco.DatabaseName = opcoes.banco;
  banco.Params.Add("user_name=" + opcoes.usuario);
  banco.Params.Add("password=" + opcoes.senha);
  tr.SetDefaultDatabase(&banco);
  q.Database = &banco;
  q.Transaction = &tr;
  // Connects last, once the login and the links between database, transaction and query are set.
  // If this raises, the destructor does not run; only the members are destroyed.
  banco.SetConnected(true);
}

TConexaoHost::~TConexaoHost() {
  // The query is closed while its connection is still up.
  q.Close();
  banco.SetConnected(false);
}

void GravarCachesDoHost(const TOpcoesHost& opcoes) {
  TDadosCache dados;
  TConexaoHost c(opcoes);
  hostdb::TQuorIBQuery& q = c.q;
  // RDB$DATABASE is Firebird's one-row system table, so this yields exactly one row holding the
  // server's date.
  q.SetSQLText("SELECT CURRENT_DATE FROM RDB$DATABASE");
  q.Open();
  dados.dataServidor = q.Fields(0).AsDateTime();
  q.Close();
  q.SetSQLText("SELECT CODIGO, NOME FROM VENDEDORES ORDER BY CODIGO");
  q.Open();
  for (q.First(); !q.Eof(); q.Next())
    dados.vendedores.push_back({q.FieldByName("CODIGO").AsInteger(), q.FieldByName("NOME").AsString()});
  q.Close();
  dados.emailNFe = opcoes.emailNFe;
  dados.centros = opcoes.centros;
  // Reached only after both queries have succeeded, so a database error leaves the existing cache
  // files untouched.
  GravarCaches(dados);
}

void GravarConfiguracao(const TOpcoesHost& opcoes) {
  rtl::TMemIniFile ini(rtl::HostFolder() + "Zendro.ini", rtl::TextEncoding::Win1252);
  // Fills in a key only when it is absent. A stored value therefore stays even when the options
  // now name another database.
  auto padrao = [&](const char* chave, const std::string& valor) {
    if (!ini.ValueExists("General", chave)) ini.WriteString("General", chave, valor);
  };
  padrao("WebServerActive", "0");
  padrao("StoreDefault", "CORVAN");
  // The folder keeps its trailing separator: "/dados/ZENDRO.FDB" gives "/dados/ZENDROSUPORTE.FDB".
  padrao("DBSuporte", rtl::ExtractFilePath(opcoes.banco) + "ZENDROSUPORTE.FDB");
  ini.UpdateFile();
}

void PrepararPastaHost(const TOpcoesHost& opcoes) {
  GravarConfiguracao(opcoes);
  try {
    GravarCachesDoHost(opcoes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vst-host: cache do host não gravado: %s\n", e.what());
  }
}

TJanelaHost::TJanelaHost(const TOpcoesHost& opcoes) : opcoes_(opcoes) {
  setObjectName(QStringLiteral("JanelaHost"));
  setWindowTitle(QStringLiteral("Zendro.Net"));
  area_ = new QWidget(this);
  area_->setObjectName(QStringLiteral("AreaPlugins"));
  setCentralWidget(area_);
  // 1280 × 800, or the screen less the window's frame where the screen is smaller
  // (1366 × 768 laptops), so the plug-in's button row is never below the screen.
  QSize tamanho(1280, 800);
  if (const QScreen* tela = QGuiApplication::primaryScreen()) {
    const QRect area = tela->availableGeometry();
    // The smaller value is taken per side: an available area of 1366 × 768 leaves 1350 × 720, so
    // the window becomes 1280 × 720.
    tamanho = tamanho.boundedTo(area.size() - QSize(16, 48));
    move(area.topLeft());
  }
  resize(tamanho);
}

TJanelaHost::~TJanelaHost() = default;  // the library stays loaded until the process ends

bool TJanelaHost::Carregar() {
  // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
  // instead of a later call.
  biblioteca_ = ::dlopen(opcoes_.biblioteca.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!biblioteca_) {
    const char* e = ::dlerror();
    erro_ = e ? e : "dlopen falhou";
    return false;
  }
  // Keeps only the first missing name. The lookups carry on after a failure, and the check below
  // them stops before any pointer is called.
  auto procurar = [&](const char* nome) {
    void* f = ::dlsym(biblioteca_, nome);
    if (!f && erro_.empty()) erro_ = std::string("o plug-in não exporta ") + nome;
    return f;
  };
  callProc_ = reinterpret_cast<VstCallProcFn>(procurar(VST_EXPORT_CALLPROC));
  auto description = reinterpret_cast<VstWideTextFn>(procurar(VST_EXPORT_DESCRIPTION));
  auto category = reinterpret_cast<VstWideTextFn>(procurar(VST_EXPORT_CATEGORY));
  auto selectIcon = reinterpret_cast<VstIconFn>(procurar(VST_EXPORT_SELECTICON));
  auto categoryIcon = reinterpret_cast<VstIconFn>(procurar(VST_EXPORT_CATEGORYICON));
  newPosition_ = reinterpret_cast<VstNewPositionFn>(procurar(VST_EXPORT_NEWPOSITION));
  if (!erro_.empty()) return false;

  const char16_t* descricao = nullptr;
  const char16_t* categoria = nullptr;
  description(&descricao);
  category(&categoria);
  QMenu* menu = menuBar()->addMenu(Largo(categoria));
  QAction* abrir = menu->addAction(Largo(descricao));
  abrir->setObjectName(QStringLiteral("AbrirPlugin"));
  connect(abrir, &QAction::triggered, this, [this] { AbrirPlugin(); });
  QAction* reposicionar = menu->addAction(QStringLiteral("Reposicionar"));
  connect(reposicionar, &QAction::triggered, this, [this] { newPosition_(); });
  statusBar()->showMessage(QStringLiteral("Ícones %1/%2").arg(selectIcon()).arg(categoryIcon()));
  return true;
}

void TJanelaHost::AbrirPlugin() {
  if (!callProc_) return;
  // The text pointers lead into opcoes_, the window's own copy, so they stay valid as long as the
  // window lives.
  callProc_(opcoes_.caption.c_str(), area_, opcoes_.numeroPlugin, 0, opcoes_.banco.c_str(),
            opcoes_.usuario.c_str(), opcoes_.senha.c_str(), "");
}

void TJanelaHost::closeEvent(QCloseEvent* e) {
  // The plug-in windows inside the host close with it.
  for (QWidget* w : area_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->close();
  e->accept();
}

}  // namespace host

// C linkage and default visibility keep the plain name visible to the loaded library. Calling it
// with 1 records "SetLibOpen 1".
extern "C" __attribute__((visibility("default"))) void SetLibOpen(int32_t numero) {
  host::Registrar("SetLibOpen " + std::to_string(numero));
}
extern "C" __attribute__((visibility("default"))) void ResetLibOpen(int32_t numero) {
  host::Registrar("ResetLibOpen " + std::to_string(numero));
}
