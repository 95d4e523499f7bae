// Identification and parties: ide with its referenced documents, emit,
// avulsa, dest, retirada, entrega and autXML.
#include "foundation/chave_acesso.h"
#include "foundation/codigos_ibge.h"
#include "foundation/time_zone.h"
#include "foundation/vst_validador.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/nfe_w_campos.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

using foundation::fcData;
using foundation::fcDecimal2;
using foundation::fcDigitos;
using foundation::fcHora;
using foundation::fcInteiro;
using foundation::fcTexto;

namespace {

using foundation::kConteudoInvalido;
// Given in one case, an issuer without an IE in GerarEmit. A value that is present but fails its
// check gets kConteudoInvalido instead.
constexpr const char* kNenhumValor = "Nenhum valor informado";
constexpr const char* kDescUF = "Código do UF (Unidade da Federação)";
constexpr const char* kDescIE = "Inscrição Estadual";
// Takes the place of the recipient's xNome whenever tpAmb is not taProducao, so the real name does
// not go into that field outside production.
constexpr const char* kHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

using escrita::Vazio;

// The issuer's registration: "ISENTO" as it stands, otherwise its digits.
std::string IEParaXML(const std::string& IE) { return IE == "ISENTO" ? IE : rtl::KeepDigits(IE); }

// The ids of an address's fields from the street to the state.
struct IdsLogradouro {
  // The callers fill this struct by position with a brace list, so the order of the fields is part
  // of the contract: {"C06", ..., "C12"} gives xLgr the id C06 and UF the id C12. All the fields
  // have the same type, so the compiler would not notice two of them swapped; the ids in the
  // alerts would simply point to the wrong tag.
  const char* xLgr;
  const char* nro;
  const char* xCpl;
  const char* xBairro;
  const char* cMun;
  const char* xMun;
  const char* UF;
};

// The stretch from the street to the state, which the issuer's and the
// recipient's addresses and the pick-up and delivery places write alike: only
// the ids, the district's minimum size and the municipality given differ.
template <class Endereco>
void GerarLogradouro(foundation::TGerador& g, const IdsLogradouro& id, bool ajustarNro,
                     const Endereco& end, int minBairro, int cMun, const std::string& xMun,
                     const std::string& UF) {
  // The three numbers are the minimum size, the maximum size and 1 for a required or 0 for an
  // optional field. The street, number and complement are read from the address itself, which is
  // why every type passed as Endereco must have members with these names.
  g.GerarCampo(fcTexto, id.xLgr, "xLgr", 2, 60, 1, end.xLgr, "Logradouro");
  g.GerarCampo(fcTexto, id.nro, "nro", 1, 60, 1, foundation::AjustarNro(ajustarNro, end.nro),
               "Número");
  g.GerarCampo(fcTexto, id.xCpl, "xCpl", 1, 60, 0, end.xCpl, "Complemento (Endereço)");
  g.GerarCampo(fcTexto, id.xBairro, "xBairro", minBairro, 60, 1, end.xBairro, "Bairro");
  // The municipality and the state come as parameters and not from `end`, because most callers
  // pass values that NormalizarMunicipio has worked out. Reading end.cMun here would bypass that
  // step.
  g.GerarCampo(fcInteiro, id.cMun, "cMun", 1, 7, 1, cMun, "Código do Município");
  // The field is written first and checked afterwards. A bad code adds an alert but does not stop
  // the writing, so the group stays complete and one run can gather several alerts. The checks
  // further down follow the same pattern.
  if (!foundation::ValidarCodigoMunicipio(cMun)) {
    g.GerarAlerta(id.cMun, "cMun", "Código do Município", kConteudoInvalido);
  }
  g.GerarCampo(fcTexto, id.xMun, "xMun", 2, 60, 1, xMun, "Nome do Município");
  g.GerarCampo(fcTexto, id.UF, "UF", 2, 2, 1, UF, "Sigla da UF");
  if (!foundation::ValidarUF(UF)) g.GerarAlerta(id.UF, "UF", "Sigla da UF", kConteudoInvalido);
}

}  // namespace

// ---------------------------------------------------------------------------
// ide

void TNFeW::GerarIde() {
  // The layout version steers this method: DesdeVersao decides which tags exist, how dates are
  // written and where the referenced documents go. The calls follow the order of the tags in the
  // XML, so moving one moves its tag.
  const TNFe& nfe = NFe();
  const TIde& ide = nfe.Ide;
  foundation::TGerador& g = Gerador();

  g.GerarGrupo("ide", "B01");
  g.GerarCampo(fcInteiro, "B02", "cUF", 2, 2, 1, ide.cUF, kDescUF);
  if (!foundation::ValidarCodigoUF(ide.cUF)) g.GerarAlerta("B02", "cUF", kDescUF, kConteudoInvalido);
  // cNF is not read from ide but taken out of the access key in infNFe.ID, so the ID must be set
  // before this method runs. The number is padded back to its fixed width, since an integer loses
  // its leading zeros: 1234 becomes "00001234".
  g.GerarCampo(fcTexto, "B03", "cNF", 8, 8, 1,
               rtl::FillLeftToWidth(rtl::IntToStr(foundation::ExtrairCodigoChave(nfe.infNFe.ID)),
                                    8, '0'),
               "Número da Nota Fiscal Eletrônica");
  g.GerarCampo(fcTexto, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
  // The payment indicator belongs to ide only in layouts before 4.00.
  if (!DesdeVersao(4.00)) {
    g.GerarCampo(fcTexto, "B05", "indPag", 1, 1, 1,
                 foundation::IndicadorPagamentoToStr(ide.indPag),
                 "Indicador da forma de pagamento");
  }
  g.GerarCampo(fcInteiro, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo");
  g.GerarCampo(fcInteiro, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
  g.GerarCampo(fcInteiro, "B08", "nNF", 1, 9, 1, ide.nNF, "Número do Documento Fiscal");
  // From 3.00 on, date and time travel in one field with the UTC offset, which gives the fixed
  // size of 25: 10 for the date, 1 for the T, 8 for the time and 6 for an offset such as -03:00.
  // Older layouts use a plain date and a separate time.
  if (DesdeVersao(3.00)) {
    g.GerarCampo(fcTexto, "B09", "dhEmi", 25, 25, 1,
                 DataHoraDoCampo(ide.dEmi, true, "B09", "dhEmi", "Data de emissão"),
                 "Data de emissão");
    // The exit date is written for model 55 alone, and the test against 0 keeps an unset date from
    // reaching DataHoraDoCampo.
    if (ide.modelo == 55 && ide.dSaiEnt != 0) {
      constexpr const char* kDescSaida = "Data de saída ou entrada da mercadoria/produto";
      g.GerarCampo(fcTexto, "B10", "dhSaiEnt", 25, 25, 0,
                   DataHoraDoCampo(ide.dSaiEnt, true, "B10", "dhSaiEnt", kDescSaida), kDescSaida);
    }
  } else {
    g.GerarCampo(fcData, "B09", "dEmi", 10, 10, 1, ide.dEmi, "Data de emissão");
    g.GerarCampo(fcData, "B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt,
                 "Data de saída ou entrada da mercadoria/produto");
    // The time is tied to its date: without dSaiEnt, a filled hSaiEnt is not written.
    if (ide.dSaiEnt > 0) {
      g.GerarCampo(fcHora, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt,
                   "Hora de saída ou entrada da mercadoria/produto");
    }
  }
  g.GerarCampo(fcTexto, "B11", "tpNF", 1, 1, 1, TipoNFeToStr(ide.tpNF),
               "Tipo do Documento Fiscal");
  if (DesdeVersao(3.00)) {
    g.GerarCampo(fcTexto, "B11a", "idDest", 1, 1, 1,
                 foundation::DestinoOperacaoToStr(ide.idDest), "Destino da Operação");
  }
  g.GerarCampo(fcInteiro, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
  if (!foundation::ValidarCodigoMunicipio(ide.cMunFG)) {
    g.GerarAlerta("B12", "cMunFG", "Código do Município FG", kConteudoInvalido);
  }
  // The place of the NFref groups depends on the layout: here, right after cMunFG, before 3.00,
  // and at the end of ide from 3.00 on. The two conditions exclude each other, so the groups are
  // written once.
  if (!DesdeVersao(3.00)) GerarNFref();

  // GerarNFref may just have opened groups with ids of their own, so the level is set back to that
  // of ide before its remaining fields are written.
  g.IDNivel = "B01";
  g.GerarCampo(fcTexto, "B21", "tpImp", 1, 1, 1, foundation::TipoImpressaoToStr(ide.tpImp),
               "Formato de Impressão do Documento Auxiliar");
  g.GerarCampo(fcTexto, "B22", "tpEmis", 1, 1, 1, foundation::TipoEmissaoToStr(ide.tpEmis),
               "Forma de Emissão do DF-e");
  g.GerarCampo(fcInteiro, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
  g.GerarCampo(fcTexto, "B24", "tpAmb", 1, 1, 1, foundation::TipoAmbienteToStr(ide.tpAmb),
               "Identificação do Ambiente");
  g.GerarCampo(fcTexto, "B25", "finNFe", 1, 1, 1, FinalidadeNFeToStr(ide.finNFe),
               "Finalidade de emissão da NFe");
  if (DesdeVersao(3.00)) {
    g.GerarCampo(fcTexto, "B25a", "indFinal", 1, 1, 1,
                 foundation::ConsumidorFinalToStr(ide.indFinal),
                 "Indicador de Operação com Consumidor Final");
    g.GerarCampo(fcTexto, "B25b", "indPres", 1, 1, 1,
                 foundation::PresencaCompradorToStr(ide.indPres),
                 "Indicador de Presença do Consumidor Final");
  }
  g.GerarCampo(fcTexto, "B26", "procEmi", 1, 1, 1, foundation::ProcessoEmissaoToStr(ide.procEmi),
               "Processo de emissão do DF-e");
  g.GerarCampo(fcTexto, "B27", "verProc", 1, 20, 1, ide.verProc,
               "Versão do Processo de emissão do DF-e");
  // Either value is enough to open the contingency pair, and both fields are then marked as
  // required. A date without a justification therefore still sends the empty xJust through
  // GerarCampo, with its minimum size of 1.
  if (ide.dhCont > 0 || !ide.xJust.empty()) {
    constexpr const char* kDescCont = "Data e Hora de entrada em contingencia";
    // Without the offset the text has 19 characters, with it 25. The same flag goes to
    // DataHoraDoCampo, so the format and the expected size cannot drift apart.
    const bool comOffset = DesdeVersao(3.00);
    g.GerarCampo(fcTexto, "B28", "dhCont", comOffset ? 25 : 19, comOffset ? 25 : 19, 1,
                 DataHoraDoCampo(ide.dhCont, comOffset, "B28", "dhCont", kDescCont), kDescCont);
    g.GerarCampo(fcTexto, "B29", "xJust", 1, 256, 1, ide.xJust,
                 "Justificativa de entrada em contingencia");
  }
  if (DesdeVersao(3.00)) GerarNFref();
  g.GerarGrupo("/ide");
}

// Each referenced document is an NFref of its own: the layout lets one NFref
// hold exactly one kind, so an item that fills several kinds writes several.
void TNFeW::GerarNFref() {
  // A kind counts as filled by one marker value: a non-empty key for refNFe and refCTe, a number
  // above 0 for RefNF and RefNFP, and a non-empty nCOO for RefECF. An item with no marker writes
  // nothing.
  const TNFrefCollection& refs = NFe().Ide.NFref;
  foundation::TGerador& g = Gerador();
  // An NFref that holds one access key, checked.
  const auto chave = [&g](const char* id, const char* tag, const std::string& valor,
                          const char* desc) {
    // KeepDigits drops separators, so a key typed in blocks still comes out as its 44 digits.
    g.GerarGrupo("NFref", "B12a");
    g.GerarCampo(fcDigitos, id, tag, 44, 44, 1, rtl::KeepDigits(valor), desc);
    if (!foundation::ValidarChaveAcesso(valor)) g.GerarAlerta(id, tag, desc, kConteudoInvalido);
    g.GerarGrupo("/NFref");
  };
  // An item with both refNFe and RefECF filled gives two NFref groups, in the order of the tests
  // below. The index is handed on because the GerarRef methods look the item up again themselves.
  for (int i = 0; i < refs.Count(); ++i) {
    const TNFrefCollectionItem& r = refs[i];
    if (!r.refNFe.empty()) {
      chave("B13", "refNFe", r.refNFe, "Chave de acesso das NF-e referenciadas");
    }
    if (r.RefNF.nNF > 0) {
      g.GerarGrupo("NFref", "B12a");
      GerarRefNF(i);
      g.GerarGrupo("/NFref");
    }
    if (r.RefNFP.nNF > 0) {
      g.GerarGrupo("NFref", "B12a");
      GerarRefNFP(i);
      g.GerarGrupo("/NFref");
    }
    if (!r.refCTe.empty()) {
      chave("B20i", "refCTe", r.refCTe, "Chave de acesso do CT-e referenciado");
    }
    if (!r.RefECF.nCOO.empty()) {
      g.GerarGrupo("NFref", "B12a");
      GerarRefECF(i);
      g.GerarGrupo("/NFref");
    }
  }
  // The limit is tested after the loop, so the items beyond 500 are written as well and the alert
  // comes once.
  if (refs.Count() > 500) {
    g.GerarAlerta("B12a", "NFref", "Quantidade de Documento Fiscal",
                  "Número de ocorrências maior que o máximo permitido - Máximo 500");
  }
}

// Writes just the inner group. GerarNFref opens and closes the NFref around it and has already
// made sure that nNF is above 0; `i` must be a valid index of the collection.
void TNFeW::GerarRefNF(int i) {
  const TRefNF& r = NFe().Ide.NFref[i].RefNF;
  foundation::TGerador& g = Gerador();
  g.GerarGrupo("refNF", "B14");
  g.GerarCampo(fcInteiro, "B15", "cUF", 2, 2, 1, r.cUF, kDescUF);
  if (!foundation::ValidarCodigoUF(r.cUF)) g.GerarAlerta("B15", "cUF", kDescUF, kConteudoInvalido);
  g.GerarCampo(fcDigitos, "B16", "AAMM", 4, 4, 1, r.AAMM, "Ano e Mês");
  if (!foundation::ValidarAnoMes(r.AAMM)) g.GerarAlerta("B16", "AAMM", "Ano e Mês", "Periodo inválido");
  // The same id is passed twice because this group identifies its issuer by CNPJ; refNFP, which
  // also takes a CPF, passes two different ids.
  g.GerarCampoCNPJCPF("B17", "B17", r.CNPJ, true, true);
  g.GerarCampo(fcInteiro, "B18", "mod", 2, 2, 1, r.modelo, "Modelo");
  // Which models may be referenced depends on the layout, hence the version in the call.
  if (!foundation::ValidarModeloReferenciado(r.modelo, Versao)) {
    g.GerarAlerta("B18", "mod", "Modelo", "Modelo de documento inválido");
  }
  g.GerarCampo(fcInteiro, "B19", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal");
  g.GerarCampo(fcInteiro, "B20", "nNF", 1, 9, 1, r.nNF, "Número do Documento Fiscal");
  g.GerarGrupo("/refNF");
}

// The counterpart of GerarRefNF for producers' invoices, called under the same conditions. It adds
// the IE and accepts a CNPJ or a CPF, but does not check the model against a list.
void TNFeW::GerarRefNFP(int i) {
  const TRefNFP& r = NFe().Ide.NFref[i].RefNFP;
  foundation::TGerador& g = Gerador();
  g.GerarGrupo("refNFP", "B20a");
  g.GerarCampo(fcInteiro, "B20b", "cUF", 2, 2, 1, r.cUF, kDescUF);
  if (!foundation::ValidarCodigoUF(r.cUF)) g.GerarAlerta("B20b", "cUF", kDescUF, kConteudoInvalido);
  g.GerarCampo(fcDigitos, "B20c", "AAMM", 4, 4, 1, r.AAMM, "Ano e Mês");
  if (!foundation::ValidarAnoMes(r.AAMM)) {
    g.GerarAlerta("B20c", "AAMM", "Ano e Mês", "Periodo inválido");
  }
  g.GerarCampoCNPJCPF("B20d", "B20e", r.CNPJCPF, true, true);
  g.GerarCampo(fcTexto, "B20f", "IE", 1, 14, 1, r.IE, kDescIE);
  g.GerarCampo(fcInteiro, "B20f", "mod", 2, 2, 1, r.modelo, "Modelo");
  g.GerarCampo(fcInteiro, "B20g", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal");
  g.GerarCampo(fcInteiro, "B20h", "nNF", 1, 9, 1, r.nNF, "Número do Documento Fiscal");
  g.GerarGrupo("/refNFP");
}

// Called from GerarNFref inside an open NFref. The model is a text code from ECFModRefToStr,
// unlike the integer model of the other two groups, so it is written as fcTexto.
void TNFeW::GerarRefECF(int i) {
  const TRefECF& r = NFe().Ide.NFref[i].RefECF;
  foundation::TGerador& g = Gerador();
  g.GerarGrupo("refECF", "B20j");
  g.GerarCampo(fcTexto, "B20k", "mod", 2, 2, 1, foundation::ECFModRefToStr(r.modelo), "Modelo");
  g.GerarCampo(fcInteiro, "B20l", "nECF", 3, 3, 1, r.nECF, "Número de ordem seqüencial do ECF");
  g.GerarCampo(fcInteiro, "B20m", "nCOO", 6, 6, 1, r.nCOO,
               "Número do Contador de Ordem de Operação - COO");
  g.GerarGrupo("/refECF");
}

// ---------------------------------------------------------------------------
// emit and avulsa

void TNFeW::GerarEmit() {
  const TNFe& nfe = NFe();
  const TEmit& e = nfe.Emit;
  foundation::TGerador& g = Gerador();

  g.GerarGrupo("emit", "C01");
  // The two ids are those of the CNPJ and CPF tags, since one field of the model holds either
  // document.
  g.GerarCampoCNPJCPF("C02", "C02a", e.CNPJCPF, true, true);
  g.GerarCampo(fcTexto, "C03", "xNome", 2, 60, 1, e.xNome, "Razão Social ou Nome");
  g.GerarCampo(fcTexto, "C04", "xFant", 1, 60, 0, e.xFant, "Nome de Fantasia");
  GerarEnderEmit();
  // GerarEnderEmit has opened and closed a group of its own, so the level goes back to emit.
  g.IDNivel = "C01";
  // A minimum size of 0 lets an empty IE through the size check. Whether its absence is worth an
  // alert is decided just below.
  g.GerarCampo(fcTexto, "C17", "IE", 0, 14, 1, IEParaXML(e.IE), kDescIE);
  // The check is optional and is skipped for peAvulsaFisco. The state it is made against comes
  // from ide.cUF, not from the issuer's address, so ide must be filled consistently.
  if (Opcoes().ValidarInscricoes() && nfe.Ide.procEmi != foundation::peAvulsaFisco) {
    if (e.IE.empty()) {
      g.GerarAlerta("C17", "IE", kDescIE, kNenhumValor);
    } else if (!foundation::ValidarIE(e.IE, foundation::CodigoUFParaUF(nfe.Ide.cUF))) {
      g.GerarAlerta("C17", "IE", kDescIE, kConteudoInvalido);
    }
  }
  g.GerarCampo(fcTexto, "C18", "IEST", 2, 14, 0, e.IEST,
               "Inscrição Estadual do Substituto tributário");
  g.GerarCampo(fcTexto, "C19", "IM", 1, 15, 0, e.IM, "Inscrição Municipal");
  // CNAE goes out only together with a municipal registration; without IM it is dropped, even if
  // filled.
  if (!e.IM.empty()) {
    g.GerarCampo(fcTexto, "C20", "CNAE", 7, 7, 0, e.CNAE,
                 "Classificação Nacional de Atividades Econômicas");
  }
  if (DesdeVersao(2.00)) {
    g.GerarCampo(fcTexto, "C21", "CRT", 1, 1, 1, foundation::CRTToStr(e.CRT),
                 "Código de Regime Tributário");
  }
  g.GerarGrupo("/emit");
}

void TNFeW::GerarEnderEmit() {
  const TenderEmit& end = NFe().Emit.EnderEmit;
  foundation::TGerador& g = Gerador();
  std::string UF;
  std::string xMun;
  int cMun = 0;
  // The first three arguments receive the result. The country is fixed at 1058 here and in the
  // cPais field below, so the issuer's own cPais has no effect on this group.
  NormalizarMunicipio(UF, xMun, cMun, 1058, end.UF, end.xMun, end.cMun);

  g.GerarGrupo("enderEmit", "C05");
  GerarLogradouro(g, {"C06", "C07", "C08", "C09", "C10", "C11", "C12"}, Opcoes().AjustarTagNro(),
                  end, 2, cMun, xMun, UF);
  g.GerarCampo(fcInteiro, "C13", "CEP", 8, 8, 1, end.CEP, "CEP");
  g.GerarCampo(fcInteiro, "C14", "cPais", 4, 4, 0, 1058, "Código do País");
  g.GerarCampo(fcTexto, "C15", "xPais", 1, 60, 0, end.xPais, "Nome do País");
  g.GerarCampo(fcTexto, "C16", "fone", 6, 14, 0, rtl::KeepDigits(end.fone), "Telefone");
  g.GerarGrupo("/enderEmit");
}

void TNFeW::GerarAvulsa() {
  const TAvulsa& a = NFe().Avulsa;
  // The CNPJ marks the whole group as present: if it is blank, the other fields are ignored.
  if (Vazio(a.CNPJ)) return;
  foundation::TGerador& g = Gerador();
  g.GerarGrupo("avulsa", "D01");
  g.GerarCampo(fcTexto, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ(MF)");
  g.GerarCampo(fcTexto, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Orgão emitente");
  g.GerarCampo(fcTexto, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente");
  g.GerarCampo(fcTexto, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente");
  g.GerarCampo(fcTexto, "D06", "fone", 6, 14, 0, rtl::KeepDigits(a.fone), "Telefone");
  g.GerarCampo(fcTexto, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF");
  if (!foundation::ValidarUF(a.UF)) g.GerarAlerta("D07", "UF", "Sigla da UF", kConteudoInvalido);
  g.GerarCampo(fcTexto, "D08", "nDAR", 1, 60, 0, a.nDAR,
               "Número do Documento Arrecadação de Receita");
  g.GerarCampo(fcData, "D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão");
  g.GerarCampo(fcDecimal2, "D10", "vDAR", 1, 15, 0, a.vDAR,
               "Valor total constante no Documento de arrecadação de Receita");
  g.GerarCampo(fcTexto, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente");
  g.GerarCampo(fcData, "D12", "dPag", 10, 10, 0, a.dPag,
               "Data de pagamento do Documento de Arrecadação");
  g.GerarGrupo("/avulsa");
}

// ---------------------------------------------------------------------------
// dest

void TNFeW::GerarDest() {
  // Not const, unlike in the sibling methods, because indIEDest may be changed in the model
  // further down.
  TNFe& nfe = NFe();
  TDest& d = nfe.Dest;
  foundation::TGerador& g = Gerador();
  const bool nfe55 = nfe.Ide.modelo == 55;

  g.GerarGrupo("dest", "E01");
  const int cPais = d.EnderDest.cPais;
  // A foreign recipient is recognised by idEstrangeiro or by a country other than 1058, with 0
  // meaning not given. With cPais 1600 and no idEstrangeiro the tag is still written, as its
  // minimum size is 0; with cPais 0 and no idEstrangeiro the CNPJ or CPF is written instead.
  if (DesdeVersao(3.00) && (!d.idEstrangeiro.empty() || (cPais != 0 && cPais != 1058))) {
    g.GerarCampo(fcTexto, "E03a", "idEstrangeiro", 0, 20, 1, d.idEstrangeiro,
                 "Documento de Identificação do Estrangeiro");
  } else {
    g.GerarCampoCNPJCPF("E02", "E03", d.CNPJCPF, nfe55, true);
  }
  // The name is required for model 55 and optional otherwise. Outside production the fixed text
  // replaces it, even if no name was given.
  g.GerarCampo(fcTexto, "E04", "xNome", 2, 60, nfe55 ? 1 : 0,
               nfe.Ide.tpAmb == foundation::taProducao ? d.xNome : std::string(kHomologacao),
               "Razão Social ou Nome");

  std::string UFDest;
  // The address comes before the IE for two reasons: the order of the tags, and the state it
  // returns, which the IE check needs. For other models without a street there is no address and
  // UFDest stays empty.
  if (nfe55 || !d.EnderDest.xLgr.empty()) UFDest = GerarEnderDest();
  g.IDNivel = "E01";

  if (!DesdeVersao(3.10)) {
    // Layouts before 3.10 have no indIEDest tag. Setting the value here keeps a leftover inIsento
    // from suppressing the IE in the next test, and the change stays in the caller's model.
    d.indIEDest = foundation::inContribuinte;
  } else {
    g.GerarCampo(fcTexto, "E16a", "indIEDest", 1, 1, 1, foundation::indIEDestToStr(d.indIEDest),
                 "Indicador da IE do Destinatário");
  }

  // Before 3.00 the IE tag is written even when empty; from 3.00 on it needs a value. An exempt
  // recipient, possible here only from 3.10 on, gets no tag at all.
  if (d.indIEDest != foundation::inIsento && (!d.IE.empty() || !DesdeVersao(3.00))) {
    // An IE made of blanks is neither empty nor a number. For model 65 it leaves the tag out; for
    // other models it goes through IEParaXML, where no digits remain.
    const bool soBrancos = !d.IE.empty() && Vazio(d.IE);
    if (!(soBrancos && nfe.Ide.modelo == 65)) {
      g.GerarCampo(fcTexto, "E17", "IE", 0, 14, 1, d.IE.empty() ? std::string() : IEParaXML(d.IE),
                   kDescIE);
    }
    // "ISENTO" is a valid content but not a number to verify, so it skips ValidarIE.
    if (Opcoes().ValidarInscricoes() && !d.IE.empty() && d.IE != "ISENTO" &&
        !foundation::ValidarIE(d.IE, UFDest)) {
      g.GerarAlerta("E17", "IE", kDescIE, kConteudoInvalido);
    }
  }

  g.GerarCampo(fcTexto, "E18", "ISUF", 8, 9, 0, d.ISUF, "Inscrição na SUFRAMA");
  if (Opcoes().ValidarInscricoes() && !d.ISUF.empty() && !foundation::ValidarSUFRAMA(d.ISUF)) {
    g.GerarAlerta("E18", "ISUF", "Inscrição na SUFRAMA", kConteudoInvalido);
  }
  g.GerarCampo(fcTexto, "E18a", "IM", 1, 15, 0, d.IM, "Inscrição Municipal");
  g.GerarCampo(fcTexto, "E19", "email", 1, 60, 0, d.Email, "Endereço de Email");
  g.GerarGrupo("/dest");
}

std::string TNFeW::GerarEnderDest() {
  const TenderDest& end = NFe().Dest.EnderDest;
  foundation::TGerador& g = Gerador();
  std::string UF;
  std::string xMun;
  int cMun = 0;
  // Unlike the issuer's address, this one passes its own country, so a recipient abroad can be
  // treated differently.
  NormalizarMunicipio(UF, xMun, cMun, end.cPais, end.UF, end.xMun, end.cMun);

  g.GerarGrupo("enderDest", "E05");
  GerarLogradouro(g, {"E06", "E07", "E08", "E09", "E10", "E11", "E12"}, Opcoes().AjustarTagNro(),
                  end, 1, cMun, xMun, UF);
  g.GerarCampo(fcInteiro, "E13", "CEP", 8, 8, 0, end.CEP, "CEP");
  g.GerarCampo(fcInteiro, "E14", "cPais", 2, 4, 0, end.cPais, "Código do País");
  // Only -1 stands for an invalid country here; any other result, 0 included, raises no alert.
  if (foundation::ValidarCodigoPais(end.cPais) == -1) {
    g.GerarAlerta("E14", "cPais", "Código do País", kConteudoInvalido);
  }
  g.GerarCampo(fcTexto, "E15", "xPais", 2, 60, 0, end.xPais, "Nome do País");
  g.GerarCampo(fcTexto, "E16", "fone", 6, 14, 0, rtl::KeepDigits(end.fone), "Telefone");
  g.GerarGrupo("/enderDest");
  // Returns the normalised state, the one actually written, so that GerarDest checks the IE
  // against the same UF.
  return UF;
}

// ---------------------------------------------------------------------------
// retirada, entrega, autXML

void TNFeW::GerarRetirada() {
  const TNFe& nfe = NFe();
  const TRetirada& r = nfe.Retirada;
  // The street marks the pick-up place as present. A CNPJ or CPF without a street writes no group.
  if (Vazio(r.xLgr)) return;
  foundation::TGerador& g = Gerador();
  std::string UF;
  std::string xMun;
  int cMun = 0;
  // The pick-up place is normalised with the country of the issuer's address, the one use of that
  // cPais among these methods.
  NormalizarMunicipio(UF, xMun, cMun, nfe.Emit.EnderEmit.cPais, r.UF, r.xMun, r.cMun);

  g.GerarGrupo("retirada", "F01");
  g.GerarCampoCNPJCPF("F02", "F02a", r.CNPJCPF, true, false);
  GerarLogradouro(g, {"F03", "F04", "F05", "F06", "F07", "F08", "F09"}, Opcoes().AjustarTagNro(),
                  r, 1, cMun, xMun, UF);
  g.GerarGrupo("/retirada");
}

void TNFeW::GerarEntrega() {
  const TEntrega& e = NFe().Entrega;
  // As with the pick-up place, a blank street means that there is no group.
  if (Vazio(e.xLgr)) return;
  foundation::TGerador& g = Gerador();
  g.GerarGrupo("entrega", "G01");
  g.GerarCampoCNPJCPF("G02", "G02a", e.CNPJCPF, true, false);
  // The delivery place's municipality is written as given.
  GerarLogradouro(g, {"G03", "G04", "G05", "G06", "G07", "G08", "G09"}, Opcoes().AjustarTagNro(),
                  e, 1, e.cMun, e.xMun, e.UF);
  g.GerarGrupo("/entrega");
}

void TNFeW::GerarAutXML() {
  const TautXMLCollection& aut = NFe().autXML;
  foundation::TGerador& g = Gerador();
  // An empty collection writes nothing. With 11 entries all 11 groups are written, followed by a
  // single alert.
  for (const TautXMLCollectionItem& a : aut) {
    g.GerarGrupo("autXML", "G50");
    g.GerarCampoCNPJCPF("G51", "G52", a.CNPJCPF, true, true);
    g.GerarGrupo("/autXML");
  }
  if (aut.Count() > 10) {
    g.GerarAlerta("G50", "autXML", "",
                  "Número de ocorrências maior que o máximo permitido - Máximo 10");
  }
}

}  // namespace nfe
