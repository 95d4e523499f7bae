#pragma once
// Shared pieces of the NF-e writer tests: reaching the fixed writer options,
// a fixed clock and the state-table offsets, and output helpers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/time_zone.h"
#include "nfe/model/nfe_w.h"
#include "rtl/datetime.h"
#include "rtl/text.h"

namespace nfe {

// The options without a setter, for the tests that need another value.
struct TGeradorOpcoesAcesso {
  static void ValidarInscricoes(TGeradorOpcoes& o, bool v) { o.ValidarInscricoes_ = v; }
  static void AjustarTagNro(TGeradorOpcoes& o, bool v) { o.AjustarTagNro_ = v; }
  static void GerarTagAssinatura(TGeradorOpcoes& o, foundation::TfisTagAssinatura v) {
    o.GerarTagAssinatura_ = v;
  }
};

namespace testing {

// Offsets from the state table, the computer's clock fixed somewhere else
// (Lisbon in winter), so that no result depends on where the tests run.
class EscritorNFeTeste : public ::testing::Test {
protected:
  void SetUp() override {
    foundation::TimeZoneConfGlobal().Ler(modo_, texto_);
    foundation::TimeZoneConfGlobal().SetModoDeteccao(foundation::tzPCN);
  }
  void TearDown() override {
    foundation::TimeZoneConfGlobal().SetModoDeteccao(modo_);
    foundation::TimeZoneConfGlobal().SetTimeZoneStr(texto_);
  }

private:
  rtl::ScopedClock relogio_{
      std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2025, 1, 10, 12, 0, 0), 0)};
  foundation::TTimeZoneModoDeteccao modo_ = foundation::tzSistema;
  std::string texto_;
};

// The text of every alert, one per line.
inline std::string Alertas(const TNFeW& w) { return w.Gerador().ListaDeAlertas.Text(); }

// Writes a document and keeps its writer, for the alerts and the state it
// leaves; `ajustar_` sets the writer up before each document.
class EscritaNFeTeste : public EscritorNFeTeste {
protected:
  std::string Gerar(TNFe& nfe) {
    w_ = std::make_unique<TNFeW>(nfe);
    ajustar_(*w_);
    w_->GerarXML();
    return w_->Gerador().ArquivoFormatoXML;
  }
  std::string Alertas() const { return testing::Alertas(*w_); }
  TNFeW& Escritor() { return *w_; }
  std::function<void(TNFeW&)> ajustar_ = [](TNFeW&) {};

private:
  std::unique_ptr<TNFeW> w_;
};

// The document without its det elements, which belong to the item writers.
inline std::string SemItens(const std::string& xml) {
  const size_t inicio = xml.find("<det ");
  if (inicio == std::string::npos) return xml;
  const std::string fim = "</det>";
  const size_t ultimo = xml.rfind(fim);
  if (ultimo == std::string::npos || ultimo < inicio) return xml;
  return xml.substr(0, inicio) + xml.substr(ultimo + fim.size());
}

// The text of the first <tag>...</tag> (or the empty text).
inline std::string Elemento(const std::string& xml, const std::string& tag) {
  const std::string abre = "<" + tag + ">";
  const size_t p = xml.find(abre);
  if (p == std::string::npos) return {};
  const size_t q = xml.find("</" + tag + ">", p);
  if (q == std::string::npos) return {};
  return xml.substr(p + abre.size(), q - p - abre.size());
}

inline int Contar(const std::string& xml, const std::string& trecho) {
  int n = 0;
  for (size_t p = xml.find(trecho); p != std::string::npos; p = xml.find(trecho, p + 1)) ++n;
  return n;
}

}  // namespace testing
}  // namespace nfe
