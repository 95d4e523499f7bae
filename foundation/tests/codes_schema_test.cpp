// The codes our conversions write, checked against the official layouts: for
// every tag that a layout restricts to an enumeration (or a pattern), each
// code written for it must be one the layout accepts.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlregexp.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/codes/codes.h"

namespace {

using namespace foundation;
namespace fs = std::filesystem;

constexpr const char* kXs = "http://www.w3.org/2001/XMLSchema";

bool IsXs(const xmlNode* n, const char* local) {
  return n->type == XML_ELEMENT_NODE && n->ns != nullptr &&
         xmlStrEqual(n->ns->href, BAD_CAST kXs) && xmlStrEqual(n->name, BAD_CAST local);
}

std::string Atributo(xmlNode* n, const char* nome) {
  xmlChar* v = xmlGetProp(n, BAD_CAST nome);
  if (v == nullptr) return {};
  std::string r(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return r;
}

std::string SemPrefixo(const std::string& qname) {
  const auto p = qname.find(':');
  return p == std::string::npos ? qname : qname.substr(p + 1);
}

struct Restricoes {
  std::vector<std::string> enumeracoes;
  std::vector<std::string> padroes;
  bool Vazia() const { return enumeracoes.empty() && padroes.empty(); }
};

// The simple-type restrictions of the elements of one layout file and of the
// files it includes, keyed by element name and the name of the nearest named
// parent element (or of the named complex type that holds it).
class Leiaute {
 public:
  explicit Leiaute(const fs::path& arquivo) {
    Carregar(arquivo);
    for (const auto& doc : docs_) Percorrer(xmlDocGetRootElement(doc.get()), "");
  }

  bool Carregado() const { return !docs_.empty(); }

  // Union of the enumerations of the elements named `tag` whose parent name
  // begins with `prefixoPai`.
  std::set<std::string> Enumeracoes(std::string_view tag, std::string_view prefixoPai = "") const {
    std::set<std::string> r;
    for (const auto& e : elementos_) {
      if (e.tag == tag && std::string_view(e.pai).starts_with(prefixoPai)) {
        r.insert(e.restricoes.enumeracoes.begin(), e.restricoes.enumeracoes.end());
      }
    }
    return r;
  }

  std::vector<std::string> Padroes(std::string_view tag, std::string_view prefixoPai = "") const {
    std::vector<std::string> r;
    for (const auto& e : elementos_) {
      if (e.tag == tag && std::string_view(e.pai).starts_with(prefixoPai)) {
        r.insert(r.end(), e.restricoes.padroes.begin(), e.restricoes.padroes.end());
      }
    }
    return r;
  }

 private:
  struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
  };
  struct Elemento {
    std::string tag, pai;
    Restricoes restricoes;
  };

  void Carregar(const fs::path& arquivo) {
    const std::string caminho = fs::weakly_canonical(arquivo).string();
    if (!carregados_.insert(caminho).second) return;
    xmlDoc* doc = xmlReadFile(caminho.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (doc == nullptr) return;
    docs_.emplace_back(doc);
    for (xmlNode* n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next) {
      if (IsXs(n, "simpleType") && !Atributo(n, "name").empty()) tipos_[Atributo(n, "name")] = n;
      if (IsXs(n, "include")) Carregar(arquivo.parent_path() / Atributo(n, "schemaLocation"));
    }
  }

  Restricoes DoTipo(xmlNode* tipo, int profundidade) const {
    Restricoes r;
    Coletar(tipo, r);
    if (r.Vazia() && profundidade < 8) {
      for (xmlNode* n = tipo->children; n != nullptr; n = n->next) {
        if (!IsXs(n, "restriction")) continue;
        const auto base = tipos_.find(SemPrefixo(Atributo(n, "base")));
        if (base != tipos_.end()) return DoTipo(base->second, profundidade + 1);
      }
    }
    return r;
  }

  static void Coletar(xmlNode* n, Restricoes& r) {
    for (xmlNode* c = n->children; c != nullptr; c = c->next) {
      if (IsXs(c, "enumeration")) r.enumeracoes.push_back(Atributo(c, "value"));
      if (IsXs(c, "pattern")) r.padroes.push_back(Atributo(c, "value"));
      Coletar(c, r);
    }
  }

  void Percorrer(xmlNode* no, const std::string& pai) {
    for (xmlNode* c = no->children; c != nullptr; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      const std::string nome = Atributo(c, "name");
      if (IsXs(c, "element") && !nome.empty()) {
        Restricoes r;
        const auto tipo = tipos_.find(SemPrefixo(Atributo(c, "type")));
        if (tipo != tipos_.end()) r = DoTipo(tipo->second, 0);
        for (xmlNode* s = c->children; s != nullptr; s = s->next) {
          if (IsXs(s, "simpleType")) r = DoTipo(s, 0);
        }
        if (!r.Vazia()) elementos_.push_back({nome, pai, r});
        Percorrer(c, nome);
      } else if (IsXs(c, "complexType") && !nome.empty() && pai.empty()) {
        Percorrer(c, nome);
      } else if (!IsXs(c, "simpleType")) {
        Percorrer(c, pai);
      }
    }
  }

  std::set<std::string> carregados_;
  std::vector<std::unique_ptr<xmlDoc, DocFree>> docs_;
  std::map<std::string, xmlNode*> tipos_;
  std::vector<Elemento> elementos_;
};

// The non-empty codes written for every value but those in `fora` (an empty
// code means the tag is not written).
template <typename E>
std::vector<std::string> Escritos(std::string (*toStr)(E), E ultimo, std::initializer_list<E> fora = {}) {
  std::vector<std::string> r;
  for (int v = 0; v <= static_cast<int>(ultimo); ++v) {
    bool excluido = false;
    for (E f : fora) excluido = excluido || static_cast<int>(f) == v;
    const std::string codigo = toStr(static_cast<E>(v));
    if (!excluido && !codigo.empty()) r.push_back(codigo);
  }
  return r;
}

template <typename E>
std::vector<std::string> Excluidos(std::string (*toStr)(E), std::initializer_list<E> fora) {
  std::vector<std::string> r;
  for (E f : fora) r.push_back(toStr(f));
  return r;
}

struct Verificacao {
  const char* tag;
  const char* pai;  // prefix of the parent's name
  std::vector<std::string> escritos;
  // Codes of the tables that this layout does not accept, each kept for a
  // reason given where the check is listed; they must stay outside the layout.
  std::vector<std::string> foraDoLeiaute = {};
};

void Verificar(const Leiaute& leiaute, const std::vector<Verificacao>& verificacoes) {
  for (const auto& v : verificacoes) {
    SCOPED_TRACE(std::string(v.tag) + " in " + v.pai);
    const auto aceitos = leiaute.Enumeracoes(v.tag, v.pai);
    ASSERT_FALSE(aceitos.empty()) << "the layout does not enumerate this tag";
    ASSERT_FALSE(v.escritos.empty());
    for (const auto& c : v.escritos) EXPECT_TRUE(aceitos.count(c)) << "code [" << c << "] not in the layout";
    for (const auto& c : v.foraDoLeiaute) EXPECT_FALSE(aceitos.count(c)) << "exclusion [" << c << "] not needed";
  }
}

const fs::path kSchemas = VST_SCHEMAS_DIR;

class LeiauteNFe400 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { leiaute_ = new Leiaute(kSchemas / "ve400" / "leiauteNFe_v4.00.xsd"); }
  static void TearDownTestSuite() {
    delete leiaute_;
    leiaute_ = nullptr;
  }
  static Leiaute* leiaute_;
};
Leiaute* LeiauteNFe400::leiaute_ = nullptr;

TEST_F(LeiauteNFe400, WrittenCodesAreLayoutValues) {
  ASSERT_TRUE(leiaute_->Carregado());
  Verificar(*leiaute_, {
      {"orig", "ICMS", Escritos(OrigemMercadoriaToStr, oeNacionalConteudoImportacaoSuperior70)},
      // 80 and 81 belong to groups that the 4.00 layout does not have; "SN"
      // marks the Simples Nacional regime, whose groups carry CSOSN instead.
      {"CST", "ICMS", Escritos(CSTIcmsToStr, cstRep60, {cst80, cst81, cstICMSSN}),
       Excluidos(CSTIcmsToStr, {cst80, cst81, cstICMSSN})},
      // csosnVazio ("0") has no ICMSSN group.
      {"CSOSN", "ICMSSN", Escritos(CSOSNIcmsToStr, csosn900, {csosnVazio}),
       Excluidos(CSOSNIcmsToStr, {csosnVazio})},
      {"modBC", "ICMS", Escritos(DeterminacaoBaseIcmsToStr, dbiValorOperacao)},
      {"modBCST", "ICMS", Escritos(DeterminacaoBaseIcmsSTToStr, dbisPauta)},
      // "2" is a relief reason of earlier layouts.
      {"motDesICMS", "ICMS", Escritos(MotivoDesoneracaoICMSToStr, mdiSolicitadoFisco, {mdiDeficienteFisico}),
       Excluidos(MotivoDesoneracaoICMSToStr, {mdiDeficienteFisico})},
      {"CST", "IPI", Escritos(CstIpiToStr, ipi55)},
      {"CST", "PIS", Escritos(CstPisToStr, pis99)},
      {"CST", "COFINS", Escritos(CstCofinsToStr, cof99)},
      {"CRT", "emit", Escritos(CRTToStr, crtRegimeNormal)},
      // RTISSNenhum ("0") is never written: the totals leave cRegTrib out for it.
      {"cRegTrib", "ISSQNtot", Escritos(RegTribISSQNToStr, RTISSNenhum, {RTISSNenhum}),
       Excluidos(RegTribISSQNToStr, {RTISSNenhum})},
      {"indISS", "ISSQN", Escritos(indISSToStr, iiExigSuspProcessoAdm)},
      {"indIncentivo", "ISSQN", Escritos(indIncentivoToStr, iiNao)},
      {"tpAmb", "ide", Escritos(TipoAmbienteToStr, taHomologacao)},
      // SVC-SP ("8") is a contingency of other document kinds, not of the NF-e.
      {"tpEmis", "ide", Escritos(TipoEmissaoToStr, teOffLine, {teSVCSP}), Excluidos(TipoEmissaoToStr, {teSVCSP})},
      {"tpImp", "ide", Escritos(TipoImpressaoToStr, tiMsgEletronica)},
      {"procEmi", "ide", Escritos(ProcessoEmissaoToStr, peContribuinteAplicativoFisco)},
      // "2" (other) is a code of the 3.10 header (checked below).
      {"indPag", "detPag", Escritos(IndicadorPagamentoToStr, ipNenhum, {ipOutras}),
       Excluidos(IndicadorPagamentoToStr, {ipOutras})},
      {"idDest", "ide", Escritos(DestinoOperacaoToStr, doExterior)},
      {"indFinal", "ide", Escritos(ConsumidorFinalToStr, cfConsumidorFinal)},
      {"indPres", "ide", Escritos(PresencaCompradorToStr, pcOutros)},
      {"indIEDest", "dest", Escritos(indIEDestToStr, inNaoContribuinte)},
      {"mod", "refECF", Escritos(ECFModRefToStr, ECFModRef2D)},
      {"indProc", "procRef", Escritos(IndicadorProcessoToStr, ipOutros)},
      {"tpViaTransp", "DI", Escritos(TipoViaTranspToStr, tvHandcarry)},
      {"tpIntermedio", "DI", Escritos(TipoIntermedioToStr, tiEncomenda)},
      {"tpIntegra", "card", Escritos(tpIntegraToStr, tiPagNaoIntegrado)},
      {"indTot", "prod", Escritos(IndicadorTotalToStr, itNaoSomaTotalNFe)},
  });
}

TEST_F(LeiauteNFe400, PaymentCodesMatchTheirPatterns) {
  struct Caso {
    const char* tag;
    std::vector<std::string> escritos;
  } const casos[] = {
      {"tPag", Escritos(FormaPagamentoToStr, fpOutro)},
      {"tBand", Escritos(BandeiraCartaoToStr, bcOutros)},
  };
  for (const auto& c : casos) {
    const auto padroes = leiaute_->Padroes(c.tag);
    ASSERT_FALSE(padroes.empty()) << c.tag;
    for (const auto& p : padroes) {
      xmlRegexpPtr re = xmlRegexpCompile(BAD_CAST p.c_str());
      ASSERT_NE(re, nullptr) << p;
      for (const auto& codigo : c.escritos) {
        EXPECT_EQ(xmlRegexpExec(re, BAD_CAST codigo.c_str()), 1) << c.tag << " [" << codigo << "] vs " << p;
      }
      xmlRegFreeRegexp(re);
    }
  }
}

TEST_F(LeiauteNFe400, StateTableIsTheLayoutsTable) {
  std::set<std::string> codigos, siglas;
  for (int codigo = 0; codigo < 100; ++codigo) {
    const std::string uf = CodigoIBGEParaUF(codigo);
    if (uf.empty()) continue;
    codigos.insert(std::to_string(codigo));
    siglas.insert(uf);
    EXPECT_EQ(UFParaCodigoIBGE(uf), codigo);
  }
  EXPECT_EQ(codigos, leiaute_->Enumeracoes("cUF", "ide"));
  // The issuing agency's UF has the 27 units without the foreign marker.
  EXPECT_EQ(siglas, leiaute_->Enumeracoes("UF", "avulsa"));
}

TEST(LeiauteNFe310, OtherPaymentIndicatorBelongsToTheHeader) {
  const Leiaute leiaute(kSchemas / "ve400" / "leiauteNFe_v3.10.xsd");
  ASSERT_TRUE(leiaute.Carregado());
  Verificar(leiaute, {{"indPag", "ide", Escritos(IndicadorPagamentoToStr, ipNenhum)}});
}

TEST(LeiauteMDFe300, TransportCodesAreLayoutValues) {
  const Leiaute rodoviario(kSchemas / "mdfeModalRodoviario_v3.00.xsd");
  ASSERT_TRUE(rodoviario.Carregado());
  Verificar(rodoviario, {
      // "00" (not applicable) is a wheel set of other transport documents.
      {"tpRod", "veicTracao", Escritos(TipoRodadoToStr, trOutros, {trNaoAplicavel}),
       Excluidos(TipoRodadoToStr, {trNaoAplicavel})},
      {"tpCar", "veicTracao", Escritos(TipoCarroceriaToStr, tcSider)},
      {"tpCar", "veicReboque", Escritos(TipoCarroceriaToStr, tcSider)},
      {"tpProp", "prop", Escritos(TipoPropToStr, tpOutros)},
  });
  const Leiaute aquaviario(kSchemas / "mdfeModalAquaviario_v3.00.xsd");
  ASSERT_TRUE(aquaviario.Carregado());
  Verificar(aquaviario, {
      {"tpNav", "aquav", Escritos(TipoNavegacaoToStr, tnCabotagem)},
      {"tpUnidTransp", "", Escritos(UnidTranspToStr, utOutros)},
      {"tpUnidCarga", "", Escritos(UnidCargaToStr, ucOutros)},
      // The manifest total weighs in KG or TON only; the other units serve
      // other transport documents.
      {"cUnid", "tot", Escritos(UnidMedToStr, uMMBTU, {uM3, uUNIDADE, uLITROS, uMMBTU}),
       Excluidos(UnidMedToStr, {uM3, uUNIDADE, uLITROS, uMMBTU})},
      // indCanalVerde is written only when set.
      {"indCanalVerde", "ide", Escritos(IndicadorToStr, tiNao, {tiNao}), Excluidos(IndicadorToStr, {tiNao})},
      {"tpAmb", "ide", Escritos(TipoAmbienteToStr, taHomologacao)},
  });
}

}  // namespace
