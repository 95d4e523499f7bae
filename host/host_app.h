#pragma once
// The host stand-in: what the host application does around the plug-in.
// It writes its settings file into the host folder, loads libvestrel.so,
// offers the plug-in in its menu under the plug-in's category and opens it
// with CallProc inside its own window, and records the plug-in's calls of
// SetLibOpen and ResetLibOpen.
#include <QMainWindow>
#include <cstdint>
#include <string>
#include <vector>

#include "cache_host.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "plugin/vestrel.h"

namespace host {

struct TOpcoesHost {
  std::string biblioteca;       // libvestrel.so
  std::string caption = "Emissão NF-e";
  int32_t numeroPlugin = 1;
  std::string banco;            // database path given to CallProc
  std::string usuario = "SYSDBA";
  std::string senha;
  std::vector<TCentro> centros;  // distribution centres; none: one "CORVAN" on `banco`
  std::string emailNFe;         // address for XML requests (seg06)
  bool abrir = true;            // open the plug-in at start
  int sairApos = -1;            // milliseconds to run, -1 = until closed
};

// A connection of the host's own to its database (path, user and password
// of the options), connected, with one query on it.
struct TConexaoHost {
  explicit TConexaoHost(const TOpcoesHost& opcoes);
  ~TConexaoHost();
  hostdb::TQuorIBDatabase banco;
  hostdb::TQuorIBTransaction tr;
  hostdb::TQuorIBQuery q;
};

// Reads the command line; raises std::invalid_argument with the usage text.
TOpcoesHost LerOpcoes(const std::vector<std::string>& args);
extern const char* const kUso;

// The host folder's settings file: the keys the host owns are written when
// absent, every other line is kept.
void GravarConfiguracao(const TOpcoesHost& opcoes);
// The cache files of TempData: the server date and the salesmen read from
// the host database, the centres and the XML address from the options.
// Raises the database's error when it cannot be read.
void GravarCachesDoHost(const TOpcoesHost& opcoes);
// Both of the above as the host does at start: a settings file that cannot
// be written raises; an unreadable database only leaves the caches unwritten
// (reported on stderr), since the plug-in reports it itself when it starts.
void PrepararPastaHost(const TOpcoesHost& opcoes);

// The calls the plug-in made into the host, in order ("SetLibOpen 1").
const std::vector<std::string>& ChamadasDoPlugin();

class TJanelaHost : public QMainWindow {
public:
  explicit TJanelaHost(const TOpcoesHost& opcoes);
  ~TJanelaHost() override;
  // Loads the library and looks its six entry points up; false with the
  // reason in Erro() when one is missing.
  bool Carregar();
  const std::string& Erro() const { return erro_; }
  void AbrirPlugin();
  QWidget* Area() const { return area_; }

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  TOpcoesHost opcoes_;
  void* biblioteca_ = nullptr;
  VstCallProcFn callProc_ = nullptr;
  VstNewPositionFn newPosition_ = nullptr;
  QWidget* area_ = nullptr;
  std::string erro_;
};

}  // namespace host
