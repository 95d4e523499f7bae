// The item groups of the NF-e writer: det, prod with its NVE, import
// declarations (DI/adi), export details and batches, and the imposto group
// that dispatches to the tax writers.
#include <string>

#include "foundation/chave_acesso.h"
#include "foundation/codigos_ibge.h"
#include "foundation/documento_item.h"
#include "foundation/vst_validador.h"
#include "nfe/model/nfe_w.h"
#include "nfe/model/nfe_w_campos.h"
#include "rtl/text.h"

namespace nfe {

using namespace foundation;

namespace {

using foundation::kConteudoInvalido;
// Replaces the item's own description when GerarProd writes item 1 of an NFC-e in the homologation
// environment.
constexpr const char* kXProdHomologacao =
    "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

using escrita::Vazio;

}  // namespace

// The version picks the format and the maximum length together, since four decimals need more
// room: a rate of 12.5 is 12.5000 (7 characters) from 3.10 and 12.50 (5) below it. EscritorICMS in
// nfe_w_icms.cpp applies the same rule on its own, so a change here has to be repeated there.
void TNFeW::GerarCampoTaxa(std::string_view ID, std::string_view TAG, rtl::Currency Valor,
                           int16_t Obrigatoriedade, std::string_view Descricao) {
  if (DesdeVersao(3.10)) {
    Gerador().GerarCampo(fcDecimal4, ID, TAG, 1, 7, Obrigatoriedade, Valor, Descricao);
  } else {
    Gerador().GerarCampo(fcDecimal2, ID, TAG, 1, 5, Obrigatoriedade, Valor, Descricao);
  }
}

// Only raises the alert and drops nothing: the callers run it after their loops, when the surplus
// entries are already written.
void TNFeW::GerarAlertaOcorrencias(std::string_view ID, std::string_view TAG, int Maximo) {
  std::string msg = "Número de ocorrências maior que o máximo permitido - Máximo ";
  msg += rtl::IntToStr(Maximo);
  Gerador().GerarAlerta(ID, TAG, "Numero do item", msg);
}

void TNFeW::GerarDet() {
  TGerador& g = Gerador();
  const int n = NFe().Det.Count();
  for (int i = 0; i < n; ++i) {
    const TDetCollectionItem& det = NFe().Det[i];
    const std::string nItem = rtl::IntToStr(det.Prod.nItem);
    // The attribute is part of the group name, so the opening tag carries it while the closing
    // call passes plain /det. The number comes from the model's nItem and not from i + 1, so the
    // items must be numbered before the writer runs.
    std::string tag = "det nItem=\"";
    tag += nItem;
    tag += '"';
    g.GerarGrupo(tag, "H01");
    // The number above is buried in the tag text, so the TXT form receives it again as a value of
    // its own.
    g.PreencherCampoTXT("nItem", nItem);
    GerarProd(i);
    GerarImposto(i);
    // The percentage alone decides whether this group is written; it comes after imposto and still
    // inside det.
    if (det.pDevol > 0) GerarImpostoDevol(i);
    // The groups just closed emptied the level: infAdProd belongs to det's line.
    g.IDNivel = "H01";
    g.GerarCampo(fcTexto, "V01", "infAdProd", 1, 500, 0, det.infAdProd,
                 "Informações adicionais do Produto");
    g.GerarGrupo("/det");
  }
  // Tested once after the loop: 991 items give 991 det groups and a single alert.
  if (n > 990) GerarAlertaOcorrencias("H02", "nItem", 990);
}

// Writes prod strictly in the order of the layout. The nested writers (NVE, DI, detExport, rastro
// and the specific products) are called at the point where their elements belong, so moving a call
// moves its elements in the XML. Each validation follows the field it concerns and adds an alert
// without holding the field back.
void TNFeW::GerarProd(int i) {
  TGerador& g = Gerador();
  const TProd& p = NFe().Det[i].Prod;
  const TIde& ide = NFe().Ide;

  g.GerarGrupo("prod", "I01");
  g.GerarCampo(fcTexto, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço");

  g.GerarCampo(fcTexto, "I03", "cEAN", 0, 14, 1, p.cEAN, "Código de Barra do Item");
  // An empty code and the literal SEM GTIN have no check digit to verify, so both skip the
  // validation. For other texts the message that ValidarGTINMsg returns becomes the text of the
  // alert, and an empty message means that the code passed.
  if (p.cEAN != "SEM GTIN" && !p.cEAN.empty()) {
    const std::string msg = ValidarGTINMsg(p.cEAN);
    if (!msg.empty()) g.GerarAlerta("I03", "cEAN", "Código de Barra do Item", msg);
  }

  // All three conditions must hold: item 2 of a test NFC-e keeps its own description, and so does
  // item 1 of a model 55 document. The test looks at the item's number, not at its position in the
  // list.
  const bool homologacaoNFCe =
      p.nItem == 1 && ide.tpAmb == taHomologacao && ide.modelo == 65;
  // Both branches are wrapped in TValorCampo so that the conditional expression has one type.
  g.GerarCampo(fcTexto, "I04", "xProd", 1, 120, 1,
               homologacaoNFCe ? TValorCampo(kXProdHomologacao) : TValorCampo(p.xProd),
               "Descrição do Produto ou Serviço");
  // Required from 2.00 and optional below. A model without a version counts as 2.00, so the code
  // is required there too.
  g.GerarCampo(fcTexto, "I05", "NCM", 2, 8, DesdeVersao(2.0) ? 1 : 0, p.NCM, "Código NCM");
  GerarNVE(i);

  // Punctuation goes first, so 28.038.00 becomes the seven digits 2803800, and a text without
  // digits counts as no CEST.
  const std::string cest = rtl::KeepDigits(p.CEST);
  if (DesdeVersao(4.0)) {
    // indEscala and CNPJFab qualify the CEST, so without one they are left out even when they are
    // filled in the model. cBenef stands outside this condition and does not depend on the CEST.
    if (!cest.empty()) {
      g.GerarCampo(fcTexto, "I05c", "CEST", 7, 7, 1, cest,
                   "Código Identificador da Substitução Tributária");
      g.GerarCampo(fcTexto, "I05d", "indEscala", 1, 1, 0, IndEscalaToStr(p.indEscala),
                   "Indicador de Escala de Produção");
      g.GerarCampo(fcTexto, "I05e", "CNPJFab", 14, 14, 0, p.CNPJFab,
                   "CNPJ do Fabricante da Mercadoria");
    }
    g.GerarCampo(fcTexto, "I05f", "cBenef", 8, 10, 0, p.cBenef,
                 "Código de Benefício Fiscal na UF aplicado ao item");
  } else {
    // Below 4.00 the CEST has another ID, and the fields that accompany it from 4.00 on are not
    // written.
    g.GerarCampo(fcTexto, "I05w", "CEST", 7, 7, 0, cest,
                 "Código Identificador da Substitução Tributária");
  }

  g.GerarCampo(fcTexto, "I06", "EXTIPI", 2, 3, 0, p.EXTIPI, "EX_TIPI");
  g.GerarCampo(fcDigitos, "I08", "CFOP", 4, 4, 1, rtl::KeepDigits(p.CFOP), "CFOP");
  g.GerarCampo(fcTexto, "I09", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial");
  g.GerarCampo(fcDecimal4, "I10", "qCom", 0, 15, 1, p.qCom, "Quantidade Comercial");
  // One format serves both unit prices, vUnCom and vUnTrib, so that they keep the same precision:
  // ten decimals from 2.00, four below.
  const TFormatoCampo unitario = DesdeVersao(2.0) ? fcDecimal10 : fcDecimal4;
  g.GerarCampo(unitario, "I10a", "vUnCom", 0, 21, 1, p.vUnCom,
               "Valor Unitário de Comercialização");
  g.GerarCampo(fcDecimal2, "I11", "vProd", 0, 15, 1, p.vProd,
               "Valor Total Bruto dos Produtos ou Serviços");

  g.GerarCampo(fcTexto, "I12", "cEANTrib", 0, 14, 1, p.cEANTrib,
               "Código de Barra do Item Tributação");
  // The same exemptions as for cEAN. The two codes are checked independently, so one document item
  // can raise an alert for each.
  if (p.cEANTrib != "SEM GTIN" && !p.cEANTrib.empty()) {
    const std::string msg = ValidarGTINMsg(p.cEANTrib);
    if (!msg.empty()) g.GerarAlerta("I12", "cEANTrib", "Código de Barra do Item Tributação", msg);
  }

  g.GerarCampo(fcTexto, "I13", "uTrib", 1, 6, 1, p.uTrib, "Unidade Tributável");
  g.GerarCampo(fcDecimal4, "I14", "qTrib", 0, 15, 1, p.qTrib, "Quantidade Tributável");
  g.GerarCampo(unitario, "I14a", "vUnTrib", 0, 21, 1, p.vUnTrib, "Valor unitário de Tributação");
  g.GerarCampo(fcDecimal2, "I15", "vFrete", 0, 15, 0, p.vFrete, "Valor Total do Frete");
  g.GerarCampo(fcDecimal2, "I16", "vSeg", 0, 15, 0, p.vSeg, "Valor Total do Seguro");
  g.GerarCampo(fcDecimal2, "I17", "vDesc", 0, 15, 0, p.vDesc, "Valor do desconto");
  g.GerarCampo(fcDecimal2, "I17a", "vOutro", 0, 15, 0, p.vOutro, "Outras Despesas Acessórias");
  if (DesdeVersao(2.0)) {
    g.GerarCampo(fcTexto, "I17b", "indTot", 1, 1, 1, IndicadorTotalToStr(p.IndTot),
                 "Indicador de soma no total da NFe");
  }

  GerarDI(i);
  GerarDetExport(i);

  g.GerarCampo(fcTexto, "I30", "xPed", 1, 15, 0, p.xPed, "Pedido");
  // KeepDigits removes characters but adds none: an order item of fewer than six digits reaches
  // the field without leading zeros.
  g.GerarCampo(fcTexto, "I31", "nItemPed", 6, 6, 0, rtl::KeepDigits(p.nItemPed),
               "Item do Pedido de Compra da DI – adição");
  g.GerarCampo(fcTexto, "I70", "nFCI", 36, 36, 0, p.nFCI, "Número de Controle da FCI");

  if (DesdeVersao(4.0)) GerarRastro(i);

  // No condition here selects the kind of product. The four writers are called for each item, so
  // the decision to write nothing has to be taken inside them.
  GerarVeicProd(i);
  GerarMed(i);
  GerarArma(i);
  GerarComb(i);

  g.GerarCampo(fcTexto, "L109", "nRECOPI", 20, 20, 0, p.nRECOPI, "Número do RECOPI");
  // The field is optional, so a text of blanks alone is treated as absent and is not validated.
  if (!Vazio(p.nRECOPI) && !ValidarRECOPI(p.nRECOPI)) {
    g.GerarAlerta("L109", "nRECOPI", "Número do RECOPI", kConteudoInvalido);
  }

  g.GerarGrupo("/prod");
}

// The codes are repeated fields directly under prod, without a group around them. Every entry of
// the list is validated, an empty one included, so the list should hold only real codes.
void TNFeW::GerarNVE(int i) {
  TGerador& g = Gerador();
  const TNVECollection& lista = NFe().Det[i].Prod.NVE;
  constexpr const char* kDescricao = "Nomenclatura de Valor Aduaneiro e Estatística";
  for (int k = 0; k < lista.Count(); ++k) {
    const std::string& nve = lista[k].NVE;
    g.GerarCampo(fcTexto, "I05a", "NVE", 6, 6, 0, nve, kDescricao);
    if (!ValidarNVE(nve)) g.GerarAlerta("I05a", "NVE", kDescricao, kConteudoInvalido);
  }
  if (lista.Count() > 8) GerarAlertaOcorrencias("I05a", "NVE", 8);
}

void TNFeW::GerarDI(int i) {
  TGerador& g = Gerador();
  const TDICollection& lista = NFe().Det[i].Prod.DI;
  for (int k = 0; k < lista.Count(); ++k) {
    const TDICollectionItem& di = lista[k];
    g.GerarGrupo("DI", "I18");

    constexpr const char* kDescNDI = "Numero do Documento de Importação DI/DSI/DA";
    g.GerarCampo(fcTexto, "I19", "nDI", 1, 12, 1, di.nDi, kDescNDI);
    // The number may come in either of two forms; the alert is raised only when both validators
    // refuse it.
    if (!ValidarNumeroDI(di.nDi) && !ValidarNumeroDIComDV(di.nDi)) {
      g.GerarAlerta("I19", "nDI", kDescNDI, kConteudoInvalido);
    }
    g.GerarCampo(fcData, "I20", "dDI", 10, 10, 1, di.dDi, "Data de registro da DI/DSI/DA");
    g.GerarCampo(fcTexto, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");

    constexpr const char* kDescUF = "Sigla da UF onde ocorreu o Desembaraço Aduaneiro";
    g.GerarCampo(fcTexto, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb, kDescUF);
    if (!ValidarUF(di.UFDesemb)) g.GerarAlerta("I22", "UFDesemb", kDescUF, kConteudoInvalido);

    g.GerarCampo(fcData, "I23", "dDesemb", 10, 10, 1, di.dDesemb,
                 "Data do Desembaraço Aduaneiro");
    // These fields belong to the layouts from 3.00 on; in an older one the group goes straight
    // from dDesemb to cExportador.
    if (DesdeVersao(3.0)) {
      g.GerarCampo(fcTexto, "I23a", "tpViaTransp", 2, 2, 1, TipoViaTranspToStr(di.tpViaTransp),
                   "Via de Transporte Internacional");
      // The amount is required for maritime transport and optional for the other ways, so its
      // occurrence is computed for each declaration.
      g.GerarCampo(fcDecimal2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == tvMaritima ? 1 : 0,
                   di.vAFRMM, "Valor da AFRMM");
      g.GerarCampo(fcTexto, "I23c", "tpIntermedio", 1, 1, 1,
                   TipoIntermedioToStr(di.tpIntermedio), "Forma de Importação");
      g.GerarCampo(fcTexto, "I23d", "CNPJ", 14, 14, 0, di.CNPJ, "CNPJ(MF)");
      g.GerarCampo(fcTexto, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
      // An empty state is accepted here because the field is optional, while UFDesemb above is
      // required and is checked even when empty.
      if (!di.UFTerceiro.empty() && !ValidarUF(di.UFTerceiro)) {
        g.GerarAlerta("I23e", "UFTerceiro", "Sigla da UF", kConteudoInvalido);
      }
    }
    g.GerarCampo(fcTexto, "I24", "cExportador", 1, 60, 1, di.cExportador,
                 "Código do exportador");
    // Must run before the closing tag so that the additions nest in their declaration; k tells
    // GerarAdi which declaration of the item to read.
    GerarAdi(i, k);
    g.GerarGrupo("/DI");
  }
  if (lista.Count() > 100) GerarAlertaOcorrencias("I18", "DI", 100);
}

void TNFeW::GerarAdi(int i, int iDI) {
  TGerador& g = Gerador();
  const TAdiCollection& lista = NFe().Det[i].Prod.DI[iDI].adi;
  for (int k = 0; k < lista.Count(); ++k) {
    const TAdiCollectionItem& adi = lista[k];
    g.GerarGrupo("adi", "I25");
    g.GerarCampo(fcInteiro, "I26", "nAdicao", 1, 3, 1, adi.nAdicao, "Numero da Adição");
    g.GerarCampo(fcInteiro, "I27", "nSeqAdic", 1, 3, 1, adi.nSeqAdi,
                 "Numero seqüencial do item dentro da adição");
    g.GerarCampo(fcTexto, "I28", "cFabricante", 1, 60, 1, adi.cFabricante, "Fabricante");
    g.GerarCampo(fcDecimal2, "I29", "vDescDI", 0, 15, 0, adi.vDescDI,
                 "Valor do desconto do item da DI – adição");
    g.GerarCampo(fcTexto, "I29a", "nDraw", 9, 11, 0, adi.nDraw, "Número do Drawback");
    if (!Vazio(adi.nDraw) && !ValidarDrawback(adi.nDraw)) {
      g.GerarAlerta("I29a", "nDraw", "Número do Drawback", kConteudoInvalido);
    }
    g.GerarGrupo("/adi");
  }
  // The limit counts per declaration and not per item: two declarations with 60 additions each
  // raise no alert.
  if (lista.Count() > 100) GerarAlertaOcorrencias("I25", "adi", 100);
}

void TNFeW::GerarDetExport(int i) {
  TGerador& g = Gerador();
  const TdetExportCollection& lista = NFe().Det[i].Prod.detExport;
  for (int k = 0; k < lista.Count(); ++k) {
    const TdetExportCollectionItem& e = lista[k];
    g.GerarGrupo("detExport", "I50");
    g.GerarCampo(fcTexto, "I51", "nDraw", 9, 11, 0, e.nDraw, "Número do Drawback");
    if (!Vazio(e.nDraw) && !ValidarDrawback(e.nDraw)) {
      g.GerarAlerta("I51", "nDraw", "Número do Drawback", kConteudoInvalido);
    }
    // Either value opens the group, but once open both are written as required fields and both are
    // validated, so a half-filled pair is still checked in full.
    if (!e.nRE.empty() || !e.chNFe.empty()) {
      g.GerarGrupo("exportInd", "I52");
      constexpr const char* kDescRE = "Número do Registro de Exportação";
      g.GerarCampo(fcTexto, "I53", "nRE", 12, 12, 1, e.nRE, kDescRE);
      if (!ValidarNumeroRE(e.nRE)) g.GerarAlerta("I53", "nRE", kDescRE, kConteudoInvalido);
      constexpr const char* kDescChave = "Chave de acesso das NF-e referenciadas";
      g.GerarCampo(fcDigitos, "I54", "chNFe", 44, 44, 1, rtl::KeepDigits(e.chNFe), kDescChave);
      if (!ValidarChaveAcesso(e.chNFe)) {
        g.GerarAlerta("I54", "chNFe", kDescChave, kConteudoInvalido);
      }
      g.GerarCampo(fcDecimal4, "I55", "qExport", 0, 15, 1, e.qExport, "Qtde Exportada");
      g.GerarGrupo("/exportInd");
    }
    g.GerarGrupo("/detExport");
  }
  if (lista.Count() > 500) GerarAlertaOcorrencias("I50", "detExport", 500);
}

void TNFeW::GerarRastro(int i) {
  // GerarProd already tests the version; the guard keeps the group out of older layouts for any
  // other call as well.
  if (!DesdeVersao(4.0)) return;
  TGerador& g = Gerador();
  const TrastroCollection& lista = NFe().Det[i].Prod.rastro;
  for (int k = 0; k < lista.Count(); ++k) {
    const TrastroCollectionItem& r = lista[k];
    g.GerarGrupo("rastro", "I80");
    g.GerarCampo(fcTexto, "I81", "nLote", 1, 20, 1, r.nLote, "Número do Lote do medicamento");
    g.GerarCampo(fcDecimal3, "I82", "qLote", 0, 11, 1, r.qLote,
                 "Quantidade de produto no Lote do medicamento");
    g.GerarCampo(fcData, "I83", "dFab", 10, 10, 1, r.dFab, "Data de fabricação");
    g.GerarCampo(fcData, "I84", "dVal", 10, 10, 1, r.dVal, "Data de validade");
    g.GerarCampo(fcTexto, "I85", "cAgreg", 1, 20, 0, r.cAgreg, "Código de Agregação");
    g.GerarGrupo("/rastro");
  }
  if (lista.Count() > 500) GerarAlertaOcorrencias("I80", "rastro", 500);
}

void TNFeW::GerarImposto(int i) {
  TGerador& g = Gerador();
  const TImposto& imposto = NFe().Det[i].Imposto;
  g.GerarGrupo("imposto", "M01");
  g.GerarCampo(fcDecimal2, "M02", "vTotTrib", 1, 15, 0, imposto.vTotTrib,
               "Valor Aproximado Total de Tributos");

  const TISSQN& issqn = imposto.ISSQN;
  // A situation code marks the item as a service in any version. The service list code does so
  // only above 3.00: the comparison is strict, with 1e-6 as margin for the floating-point version,
  // so 3.00 fails and 3.10 passes.
  const bool servico = issqn.cSitTrib != ISSQNcSitTribVazio ||
                       (Versao > 3.0 + 1e-6 && !issqn.cListServ.empty());
  // ISSQN excludes ICMS and II, but IPI can go with either kind. For a service it comes before
  // ISSQN and only from 3.00; for goods it stands between ICMS and II.
  if (servico) {
    if (DesdeVersao(3.0)) GerarIPI(i);
    GerarISSQN(i);
  } else {
    GerarICMS(i);
    GerarIPI(i);
    GerarII(i);
  }
  // PIS and COFINS, each followed by its ST form, are called for goods and services alike.
  GerarPIS(i);
  GerarPISST(i);
  GerarCOFINS(i);
  GerarCOFINSST(i);
  // Only a partition percentage above zero brings this group in; the other values of ICMSUFDest
  // are not consulted here.
  if (imposto.ICMSUFDest.pICMSInterPart > 0) GerarICMSUFDest(i);
  g.GerarGrupo("/imposto");
}

}  // namespace nfe
