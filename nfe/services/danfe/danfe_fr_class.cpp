/*
 * Flattens an electronic invoice, its events or a number-voiding reply into named in-memory data
 * sets that the report templates read. A table near the top fixes the columns, the constructor
 * turns it into data set definitions, and AssociarDataSets hands the sets to the report under the
 * same names. PreencherDadosNFe runs the invoice fillers with the parameters first, because the
 * item filler reads its number masks back from them. Events and voiding have entry points of their
 * own, which define their columns at fill time. The fillers share the NFe pointer, the owner's
 * print settings and a separator string that the item detail texts depend on.
 */
#include "nfe/services/danfe/danfe_fr_class.h"

#include <cmath>

#include "dfe/evento_impresso.h"
#include "foundation/calc_digito.h"
#include "foundation/chave_acesso.h"
#include "foundation/codes/codes.h"
#include "foundation/codigos_ibge.h"
#include "foundation/documento_item.h"
#include "nfe/model/nfe_class.h"
#include "nfe/model/nfe_conversao.h"
#include "nfe/services/danfe/danfe_class.h"
#include "nfe/services/env_evento.h"
#include "nfe/services/inut_nfe.h"
#include "nfe/services/vst_nfe.h"
#include "report/data_sets_relatorio.h"
#include "rtl/datetime.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace nfe {

namespace {

using rtl::ftBlob;
using rtl::ftDateTime;
using rtl::ftFloat;
using rtl::ftGraphic;
using rtl::ftInteger;
using rtl::ftMemo;
using rtl::ftString;

using F = report::TCampoRelatorio;

// The national portal's authenticity query.
constexpr const char* kPortalNacional = "www.nfe.fazenda.gov.br/portal";

// Looks up the column list of a data set by name; an unknown name gives an empty list, not an
// error. Column order matters: the fillers for Veiculo, Volumes, Duplicatas, CalculoImposto and
// ISSQN pass their values by position with AppendRecord, so moving a column here means moving the
// value there. Eventos and Inutilizacao are empty because their fillers define the columns
// themselves.
const std::vector<F>& Campos(const std::string& ds) {
  static const std::vector<std::pair<std::string, std::vector<F>>> kCampos = {
      {"Identificacao",
       {{"Id", ftString, 44}, {"Chave", ftString, 60}, {"cUF", ftString, 2}, {"cNF", ftString, 9},
        {"NatOp", ftString, 60}, {"IndPag", ftString, 1}, {"Mod_", ftString, 2}, {"Serie", ftString, 3},
        {"NNF", ftString, 11}, {"DEmi", ftString, 19}, {"DSaiEnt", ftString, 10}, {"TpNF", ftString, 1},
        {"CMunFG", ftString, 7}, {"TpImp", ftString, 1}, {"TpEmis", ftString, 1}, {"CDV", ftString, 1},
        {"TpAmb", ftString, 1}, {"FinNFe", ftString, 1}, {"ProcEmi", ftString, 1}, {"VerProc", ftString, 6},
        {"HoraSaida", ftString, 10}, {"MensagemFiscal", ftString, 200}, {"URL", ftString, 1000}}},
      {"Emitente",
       {{"CNPJ", ftString, 18}, {"XNome", ftString, 60}, {"XFant", ftString, 60}, {"XLgr", ftString, 60},
        {"Nro", ftString, 60}, {"XCpl", ftString, 60}, {"XBairro", ftString, 60}, {"CMun", ftString, 7},
        {"XMun", ftString, 60}, {"UF", ftString, 2}, {"CEP", ftString, 9}, {"CPais", ftString, 4},
        {"XPais", ftString, 60}, {"Fone", ftString, 15}, {"IE", ftString, 15}, {"IM", ftString, 15},
        {"IEST", ftString, 15}, {"CRT", ftString, 1}, {"DESCR_CST", ftString, 30},
        {"DADOS_ENDERECO", ftString, 1000}}},
      {"Destinatario",
       {{"CNPJCPF", ftString, 18}, {"XNome", ftString, 60}, {"XLgr", ftString, 60}, {"Nro", ftString, 60},
        {"XCpl", ftString, 60}, {"XBairro", ftString, 60}, {"CMun", ftString, 7}, {"XMun", ftString, 60},
        {"UF", ftString, 2}, {"CEP", ftString, 9}, {"CPais", ftString, 4}, {"XPais", ftString, 60},
        {"Fone", ftString, 15}, {"IE", ftString, 18}, {"Consumidor", ftString, 150}}},
      {"DadosProdutos",
       {{"CProd", ftString, 60}, {"cEAN", ftString, 60}, {"XProd", ftString, 120}, {"infAdProd", ftString, 1000},
        {"NCM", ftString, 9}, {"EXTIPI", ftString, 8}, {"genero", ftString, 8}, {"CFOP", ftString, 4},
        {"UCom", ftString, 6}, {"QCom", ftFloat, 0}, {"VUnCom", ftFloat, 0}, {"VProd", ftString, 18},
        {"cEANTrib", ftString, 60}, {"UTrib", ftString, 6}, {"QTrib", ftFloat, 0}, {"vUnTrib", ftFloat, 0},
        {"vFrete", ftString, 18}, {"vOutro", ftString, 18}, {"vSeg", ftString, 18}, {"vDesc", ftString, 18},
        {"ORIGEM", ftString, 1}, {"CST", ftString, 3}, {"vBC", ftString, 18}, {"pICMS", ftString, 18},
        {"vICMS", ftString, 18}, {"vIPI", ftString, 18}, {"pIPI", ftString, 18}, {"VTotTrib", ftString, 18},
        {"ChaveNFe", ftString, 50}, {"vISSQN", ftString, 18}, {"vBcISSQN", ftString, 18},
        {"vBcST", ftString, 18}, {"vICMSST", ftString, 18}, {"nLote", ftString, 20}, {"qLote", ftFloat, 0},
        {"dFab", ftDateTime, 0}, {"dVal", ftDateTime, 0}, {"DescricaoProduto", ftString, 2000},
        {"Unidade", ftString, 14}, {"Quantidade", ftString, 18}, {"ValorUnitario", ftString, 50},
        {"Valorliquido", ftString, 18}, {"ValorAcrescimos", ftString, 18}}},
      {"Parametros",
       {{"poscanhoto", ftString, 1}, {"ResumoCanhoto", ftString, 200}, {"Mensagem0", ftString, 60},
        {"Imagem", ftString, 256}, {"Sistema", ftString, 150}, {"Usuario", ftString, 60}, {"Fax", ftString, 60},
        {"Site", ftString, 60}, {"Email", ftString, 60}, {"Desconto", ftString, 60}, {"TotalLiquido", ftString, 60},
        {"ChaveAcesso_Descricao", ftString, 90}, {"Contingencia_ID", ftString, 36},
        {"Contingencia_Descricao", ftString, 60}, {"Contingencia_Valor", ftString, 60},
        {"LinhasPorPagina", ftInteger, 0}, {"LogoExpandido", ftString, 1}, {"DESCR_CST", ftString, 30},
        {"ConsultaAutenticidade", ftString, 300}, {"sDisplayFormat", ftString, 25}, {"iFormato", ftInteger, 0},
        {"Casas_qCom", ftInteger, 0}, {"Casas_vUnCom", ftInteger, 0}, {"Mask_qCom", ftString, 30},
        {"Mask_vUnCom", ftString, 30}, {"LogoCarregado", ftBlob, 0}, {"QrCodeCarregado", ftGraphic, 1000},
        {"DescricaoViaEstabelec", ftString, 30}, {"QtdeItens", ftInteger, 0},
        {"ExpandirDadosAdicionaisAuto", ftString, 1}, {"ImprimeDescAcrescItem", ftInteger, 0},
        {"nProt", ftString, 30}, {"dhRecbto", ftDateTime, 0}}},
      {"Duplicatas", {{"NDup", ftString, 60}, {"DVenc", ftString, 10}, {"VDup", ftFloat, 0}, {"ChaveNFe", ftString, 50}}},
      {"CalculoImposto",
       {{"VBC", ftFloat, 0}, {"VICMS", ftFloat, 0}, {"VBCST", ftFloat, 0}, {"VST", ftFloat, 0}, {"VProd", ftFloat, 0},
        {"VFrete", ftFloat, 0}, {"VSeg", ftFloat, 0}, {"VDesc", ftFloat, 0}, {"VII", ftFloat, 0}, {"VIPI", ftFloat, 0},
        {"VPIS", ftFloat, 0}, {"VCOFINS", ftFloat, 0}, {"VOutro", ftFloat, 0}, {"VNF", ftFloat, 0},
        {"VTotTrib", ftFloat, 0}, {"VTribPerc", ftFloat, 0}, {"VTribFonte", ftString, 100}, {"vTotPago", ftFloat, 0},
        {"vTroco", ftFloat, 0}, {"ValorApagar", ftFloat, 0}}},
      {"Transportador",
       {{"ModFrete", ftString, 20}, {"CNPJCPF", ftString, 18}, {"XNome", ftString, 60}, {"IE", ftString, 15},
        {"XEnder", ftString, 60}, {"XMun", ftString, 60}, {"UF", ftString, 2}}},
      {"Veiculo", {{"PLACA", ftString, 8}, {"UF", ftString, 2}, {"RNTC", ftString, 20}}},
      {"Volumes",
       {{"QVol", ftFloat, 0}, {"Esp", ftString, 60}, {"Marca", ftString, 60}, {"NVol", ftString, 60},
        {"PesoL", ftFloat, 0}, {"PesoB", ftFloat, 0}}},
      {"Eventos", {}},
      {"ISSQN", {{"vSERV", ftFloat, 0}, {"vBC", ftFloat, 0}, {"vISS", ftFloat, 0}, {"vDescIncond", ftFloat, 0}, {"vISSRet", ftFloat, 0}}},
      {"Fatura",
       {{"iForma", ftInteger, 0}, {"Pagamento", ftString, 20}, {"nFat", ftString, 60}, {"vOrig", ftFloat, 0},
        {"vDesc", ftFloat, 0}, {"vLiq", ftFloat, 0}}},
      {"LocalRetirada",
       {{"CNPJ", ftString, 18}, {"XLgr", ftString, 60}, {"Nro", ftString, 60}, {"XCpl", ftString, 60},
        {"XBairro", ftString, 60}, {"CMun", ftString, 7}, {"XMun", ftString, 60}, {"UF", ftString, 2}}},
      {"LocalEntrega",
       {{"CNPJ", ftString, 18}, {"XLgr", ftString, 60}, {"Nro", ftString, 60}, {"XCpl", ftString, 60},
        {"XBairro", ftString, 60}, {"CMun", ftString, 7}, {"XMun", ftString, 60}, {"UF", ftString, 2}}},
      {"InformacoesAdicionais", {{"OBS", ftString, 6900}, {"LinhasOBS", ftInteger, 0}}},
      {"Pagamento",
       {{"tPag", ftString, 50}, {"vPag", ftFloat, 0}, {"vTroco", ftFloat, 0}, {"CNPJ", ftString, 50},
        {"tBand", ftString, 50}, {"cAut", ftString, 20}}},
      {"Inutilizacao", {}},
  };
  // A linear scan is enough for a table this small, and it runs only when the definitions are
  // built.
  for (const auto& [n, f] : kCampos)
    if (n == ds) return f;
  // Static like the table, so the returned reference stays valid after the call.
  static const std::vector<F> none;
  return none;
}

// Used for money and rate columns declared as strings, such as VProd or vBC in DadosProdutos.
// Columns declared ftFloat take the plain number from D instead.
std::string Fmt(rtl::Currency v) { return FormatNumberBrazil(v.ToDouble(), "###,###,##0.00"); }
double D(rtl::Currency v) { return v.ToDouble(); }

// Status codes that count as cancelled when the watermark message is chosen.
bool Cancelado(int cStat) { return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155; }

// The data sets in the templates' order, each with its fields.
std::vector<report::TDefinicaoDataSet> DefinicoesDataSets() {
  std::vector<report::TDefinicaoDataSet> d;
  // A name with no entry in the Campos table still gets a data set, but one without columns.
  for (const auto& n : TVstNFeFRClass::NomesDataSets()) d.push_back({n, Campos(n)});
  return d;
}

}  // namespace

// The column layouts are settled here from the table; PreencherEventos and PreencherInutilizacao
// later replace the layouts of their own two sets.
TVstNFeFRClass::TVstNFeFRClass(TVstNFeDANFEClass& Owner) : FOwner(Owner), FDataSets(DefinicoesDataSets()) {
  FPDFExport.Subject = "Exportando DANFE para PDF";
}

TVstNFeFRClass::~TVstNFeFRClass() = default;

// The single list of data set names: the constructor defines the sets from it and AssociarDataSets
// registers them from it. A name added here also needs its columns in Campos, or a filler that
// defines them as PreencherEventos does.
const std::vector<std::string>& TVstNFeFRClass::NomesDataSets() {
  static const std::vector<std::string> kNomes = {
      "Identificacao", "Emitente", "Destinatario", "DadosProdutos", "CalculoImposto", "Transportador",
      "Veiculo", "Volumes", "Eventos", "ISSQN", "Fatura", "LocalRetirada", "LocalEntrega",
      "InformacoesAdicionais", "Pagamento", "Parametros", "Duplicatas", "Inutilizacao"};
  return kNomes;
}

rtl::TClientDataSet* TVstNFeFRClass::DataSet(const std::string& Nome) { return FDataSets.DataSet(Nome); }

// Dereferences the lookup result without a test, so the name must be one of those in
// NomesDataSets.
rtl::TClientDataSet& TVstNFeFRClass::DS(const char* Nome) { return *DataSet(Nome); }

// Clears the report's earlier registrations first, so that calling this again does not add the
// same sets a second time.
void TVstNFeFRClass::AssociarDataSets() {
  FReport.ClearDataSets();
  for (const auto& n : NomesDataSets()) FReport.AddDataSet(n, DataSet(n));
}

// PreencherParametros has to stay ahead of PreencherDadosProdutos, which takes the quantity and
// unit price masks from the Parametros row. PreencherEventos and PreencherInutilizacao are not
// part of this run; they are called for their own reports.
void TVstNFeFRClass::PreencherDadosNFe() {
  PreencherParametros();
  PreencherIdentificacao();
  PreencherEmitente();
  PreencherDestinatario();
  PreencherDadosProdutos();
  PreencherCalculoImposto();
  PreencherTransportador();
  PreencherVeiculo();
  PreencherVolumes();
  PreencherDuplicatas();
  PreencherISSQN();
  PreencherLocalRetirada();
  PreencherLocalEntrega();
  PreencherFatura();
  PreencherPagamento();
  PreencherInformacoesAdicionais();
}

// Names keep their apostrophes ("D'ALIANCA").
std::string TVstNFeFRClass::NormalizarTexto(const std::string& Texto) { return rtl::UpperAsciiName(Texto, "'"); }

// ----------------------------------------------------------------- Parametros

void TVstNFeFRClass::PreencherParametros() {
  // Writes one row whether or not there is an invoice. With NFe null the invoice block is skipped,
  // but the owner's settings, the logo and the masks are still filled in, which is what the
  // voiding report uses.
  auto& ds = DS("Parametros");
  ds.CreateDataSet();
  ds.Append();
  // Going through Variant lets one helper write strings, integers and dates by column name.
  auto set = [&](const char* f, const rtl::Variant& v) { ds.FieldByName(f).SetValue(v); };
  set("poscanhoto", rtl::IntToStr(static_cast<int>(FOwner.PosCanhoto)));
  set("ResumoCanhoto", "");
  set("Mensagem0", "");
  set("Contingencia_ID", "");
  // Default text; the form-based contingency branch below blanks it again. The carriage return
  // splits it over two printed lines.
  std::string consulta = std::string("Consulta de autenticidade no portal nacional da NF-e\r") + kPortalNacional +
                         " ou no site da Sefaz autorizadora";
  set("ConsultaAutenticidade", consulta);
  // Collects the status watermark; the custom text in MarcaDaguaMSG is added to it after the
  // invoice block.
  std::string mensagem;
  if (NFe) {
    const TNFe& n = *NFe;
    // Text supplied by the owner wins. Only when it is empty is the receipt stub summary built
    // from issue date, recipient and invoice total.
    if (FOwner.ExibirResumoCanhoto) {
      std::string resumo = FOwner.ExibirResumoCanhoto_Texto;
      if (resumo.empty())
        resumo = "Emissão: " + rtl::FormatDateTime("dd/mm/yyyy", n.Ide.dEmi) + "  Dest/Reme: " + n.Dest.xNome +
                 "  Valor Total: " + FormatNumberBrazil(D(n.Total.ICMSTot.vNF), ",0.00");
      set("ResumoCanhoto", resumo);
    }
    const int cStat = n.procNFe.cStat;
    const auto tpEmis = n.Ide.tpEmis;
    // The test environment is checked first, so its notice replaces the production status
    // messages. There, normal and offline emission get the plain notice even if the status says
    // cancelled; other emission types add the contingency line and, for a cancelled status, the
    // word CANCELADA.
    if (n.Ide.tpAmb == foundation::taHomologacao) {
      // Example: test environment, teNormal and status 101 gives the plain notice; the same status
      // with teFSDA gives the CANCELADA variant.
      if (tpEmis == foundation::teNormal || tpEmis == foundation::teOffLine) mensagem = "NFe sem Valor Fiscal - HOMOLOGAÇÃO";
      else if (Cancelado(cStat)) mensagem = "NFe sem Valor Fiscal - HOMOLOGAÇÃO \n\rNFe em Contingência - CANCELADA";
      else mensagem = "NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rNFe em Contingência";
    } else if (tpEmis == foundation::teNormal || tpEmis == foundation::teSCAN || tpEmis == foundation::teDPEC ||
               tpEmis == foundation::teOffLine) {
      // The first match wins: the owner's flag, a cancelled status backed by a protocol, denial,
      // no protocol at all, then the simplified layout. With status 101 but no protocol in either
      // place, the result is the "sem Autorização" text, not "Cancelada". An authorised invoice in
      // another layout matches nothing and leaves the message empty.
      if (FOwner.NFeCancelada) mensagem = "NFe Cancelada";
      else if (!n.procNFe.nProt.empty() && Cancelado(cStat)) mensagem = "NFe Cancelada";
      else if (cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303) mensagem = "NFe denegada pelo Fisco";
      else if (FOwner.ProtocoloNFe.empty() && n.procNFe.nProt.empty()) mensagem = "NFe sem Autorização de Uso da SEFAZ";
      else if (n.Ide.tpImp == foundation::tiSimplificado) mensagem = "EMISSÃO NORMAL";
    }
    // Writes the invoice's own protocol twice: as one printable text of number and receipt time,
    // and as separate nProt and dhRecbto columns. It is shared by the DPEC, offline and default
    // branches.
    auto protocolo = [&] {
      std::string v = n.procNFe.nProt + " ";
      if (n.procNFe.dhRecbto != 0) v += rtl::DateTimeToStr(n.procNFe.dhRecbto);
      set("Contingencia_Valor", v);
      set("nProt", n.procNFe.nProt);
      // Zero stands for no date; the column is then left unset so that no bogus day is printed.
      if (n.procNFe.dhRecbto != 0) set("dhRecbto", rtl::Variant::FromDateTime(n.procNFe.dhRecbto));
    };
    // Fills the box for the protocol or contingency key, whose caption and content depend on how
    // the invoice was emitted.
    switch (tpEmis) {
      case foundation::teContingencia:
      case foundation::teFSDA: {
        set("ChaveAcesso_Descricao", "CHAVE DE ACESSO");
        // The contingency key comes from the owner's main component, which may be absent; the key
        // is then an empty string. Contingencia_ID holds it raw and Contingencia_Valor holds it
        // formatted for reading.
        std::string chave = FOwner.VstNFe() ? FOwner.VstNFe()->ChaveContingencia(n) : std::string();
        set("Contingencia_ID", chave);
        set("Contingencia_Descricao", "DADOS DA NF-E");
        set("Contingencia_Valor", foundation::FormatarChaveAcesso(chave));
        set("ConsultaAutenticidade", "");
        break;
      }
      case foundation::teDPEC:
        // Once an authorisation protocol exists it takes the place of the DPEC registration
        // number. Until then the owner's protocol text, if given, is shown as that number.
        if (!n.procNFe.nProt.empty()) {
          set("Contingencia_Descricao", "PROTOCOLO DE AUTORIZAÇÃO DE USO");
          protocolo();
        } else {
          set("Contingencia_Descricao", "NÚMERO DE REGISTRO DPEC");
          if (!FOwner.ProtocoloNFe.empty()) set("Contingencia_Valor", FOwner.ProtocoloNFe);
        }
        break;
      case foundation::teOffLine:
        // Only the protocol values are written here; the captions stay unset for offline emission.
        protocolo();
        break;
      default: {
        set("ChaveAcesso_Descricao", "CHAVE DE ACESSO");
        set("Contingencia_ID", "");
        // The caption follows the cancellation flag and the status code, while the value below
        // follows the source of the protocol; the two are chosen independently.
        if (FOwner.NFeCancelada || cStat == 101 || cStat == 151 || cStat == 155)
          set("Contingencia_Descricao", "PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO");
        else if (cStat == 110 || (cStat >= 301 && cStat <= 303))
          set("Contingencia_Descricao", "PROTOCOLO DE DENEGAÇÃO DE USO");
        else
          set("Contingencia_Descricao", "PROTOCOLO DE AUTORIZAÇÃO DE USO");
        // A protocol text set on the owner takes precedence over the protocol stored in the
        // invoice.
        if (FOwner.ProtocoloNFe.empty()) {
          if (n.procNFe.nProt.empty()) set("Contingencia_Valor", "NFe sem Autorização de Uso da SEFAZ");
          else protocolo();
        } else {
          set("Contingencia_Valor", FOwner.ProtocoloNFe);
          // The owner's text may be a bare number or a number, a hyphen and a date with time. It
          // is cut at the first hyphen: "12345 - <date time>" gives nProt "12345" and the rest
          // goes to dhRecbto. Without a hyphen the whole text is the number.
          size_t hifen = FOwner.ProtocoloNFe.find('-');
          if (hifen != std::string::npos) {
            set("nProt", rtl::Trim(FOwner.ProtocoloNFe.substr(0, hifen)));
            rtl::TDateTime dh = 0;
            // A tail that does not parse as a date is ignored and dhRecbto stays unset;
            // Contingencia_Valor still carries the full text.
            if (rtl::TryStrToDateTime(rtl::Trim(FOwner.ProtocoloNFe.substr(hifen + 1)), dh))
              set("dhRecbto", rtl::Variant::FromDateTime(dh));
          } else {
            set("nProt", rtl::Trim(FOwner.ProtocoloNFe));
          }
        }
        break;
      }
    }
    set("QtdeItens", n.Det.Count());
  }
  // The break is added only after a status message, so a custom text on its own does not start
  // with a blank line.
  if (!mensagem.empty()) mensagem += "\n\r";
  mensagem += MarcaDaguaMSG;
  set("Mensagem0", mensagem);
  // Logo holds either a file path or the image content itself. Imagem keeps the string as given,
  // and LogoCarregado gets the file's bytes when the path exists. With no logo both columns stay
  // unset.
  if (!FOwner.Logo.empty()) {
    set("Imagem", FOwner.Logo);
    // Starts from the string itself, which is kept when it is not an existing file or when reading
    // fails, so an unreadable logo does not stop the printing.
    std::string bytes = FOwner.Logo;
    if (rtl::FileExists(FOwner.Logo)) {
      try {
        bytes = rtl::ReadFileBytes(FOwner.Logo);
      } catch (const rtl::Exception&) {
      }
    }
    set("LogoCarregado", bytes);
  }
  set("Sistema", FOwner.Sistema.empty() ? std::string(report::kSistemaPadrao) : FOwner.Sistema);
  set("Usuario", FOwner.Usuario.empty() ? std::string() : " - " + FOwner.Usuario);
  set("Fax", FOwner.Fax.empty() ? std::string() : " - FAX " + FOwner.Fax);
  set("Site", FOwner.Site);
  set("Email", FOwner.Email);
  set("Desconto", FOwner.ImprimirDescPorc ? "%" : "VALOR");
  set("TotalLiquido", FOwner.ImprimirTotalLiquido ? "LÍQUIDO" : "TOTAL");
  set("LinhasPorPagina", FOwner.ProdutosPorPagina);
  set("LogoExpandido", FOwner.ExpandirLogoMarca ? "1" : "0");
  set("DESCR_CST", "");
  set("sDisplayFormat", "###,###,###,##0.%.*d");
  // PreencherDadosProdutos reads these columns back: iFormato 0 selects the digit counts in the
  // Casas columns, another value selects the ready-made masks.
  const TCasasDecimais& casas = FOwner.CasasDecimais();
  set("iFormato", static_cast<int>(casas.Formato));
  set("Casas_qCom", casas.qCom());
  set("Casas_vUnCom", casas.vUnCom());
  set("Mask_qCom", casas.Mask_qCom);
  set("Mask_vUnCom", casas.Mask_vUnCom);
  set("DescricaoViaEstabelec", DescricaoViaEstabelec);
  set("ExpandirDadosAdicionaisAuto", ExpandirDadosAdicionaisAuto ? "S" : "N");
  set("ImprimeDescAcrescItem", FOwner.ImprimeDescAcrescItem ? 1 : 0);
  ds.Post();
}

// -------------------------------------------------------------- header data sets

namespace {
// The address fields that the issuer and the recipient rows share.
void PreencherEndereco(rtl::TClientDataSet& ds, const TEndereco& a) {
  // The caller appends the row beforehand and posts it afterwards. The columns written here must
  // exist in both the Emitente and the Destinatario layout.
  ds.FieldByName("XLgr").SetAsString(a.xLgr);
  ds.FieldByName("Nro").SetAsString(a.nro);
  ds.FieldByName("XCpl").SetAsString(a.xCpl);
  ds.FieldByName("XBairro").SetAsString(a.xBairro);
  ds.FieldByName("CMun").SetAsString(rtl::IntToStr(a.cMun));
  // Of the address texts only the town name is normalised; street, district and country are stored
  // as they come from the invoice.
  ds.FieldByName("XMun").SetAsString(TVstNFeFRClass::NormalizarTexto(a.xMun));
  ds.FieldByName("UF").SetAsString(a.UF);
  // Postcode and phone are stored already formatted, and the address blocks composed later reuse
  // them in that form.
  ds.FieldByName("CEP").SetAsString(foundation::FormatarCEPNumero(a.CEP));
  ds.FieldByName("CPais").SetAsString(rtl::IntToStr(a.cPais));
  ds.FieldByName("XPais").SetAsString(a.xPais);
  ds.FieldByName("Fone").SetAsString(foundation::FormatarFone(a.fone));
}
}  // namespace

void TVstNFeFRClass::PreencherIdentificacao() {
  // The set is created before the null test, so without an invoice the report finds an existing
  // but empty set; the other fillers follow the same pattern. DEmi includes the time of day only
  // for model 65, the consumer invoice.
  auto& ds = DS("Identificacao");
  ds.CreateDataSet();
  if (!NFe) return;
  const TNFe& n = *NFe;
  const auto& ide = n.Ide;
  ds.Append();
  auto set = [&](const char* f, const rtl::Variant& v) { ds.FieldByName(f).SetValue(v); };
  // The XML identifier puts the letters "NFe" before the 44 digits of the access key. Keeping only
  // the digits makes it fit the 44-character Id column and gives the key formatter the bare
  // number.
  const std::string id = rtl::KeepDigits(n.infNFe.ID);
  set("Id", id);
  set("Chave", foundation::FormatarChaveAcesso(id));
  set("cUF", rtl::IntToStr(ide.cUF));
  set("cNF", rtl::IntToStr(ide.cNF));
  set("NatOp", ide.natOp);
  set("IndPag", foundation::IndicadorPagamentoToStr(ide.indPag));
  set("Mod_", rtl::IntToStr(ide.modelo));
  set("Serie", rtl::IntToStr(ide.serie));
  set("NNF", foundation::FormatarNumeroDocumento(rtl::IntToStr(ide.nNF)));
  set("DEmi", rtl::FormatDateTime(ide.modelo == 65 ? "dd/mm/yyyy hh:nn:ss" : "dd/mm/yyyy", ide.dEmi));
  set("DSaiEnt", ide.dSaiEnt == 0 ? std::string() : rtl::FormatDateTime("dd/mm/yyyy", ide.dSaiEnt));
  set("TpNF", TipoNFeToStr(ide.tpNF));
  set("CMunFG", rtl::IntToStr(ide.cMunFG));
  set("TpImp", foundation::TipoImpressaoToStr(ide.tpImp));
  set("TpEmis", foundation::TipoEmissaoToStr(ide.tpEmis));
  set("CDV", rtl::IntToStr(ide.cDV));
  set("TpAmb", foundation::TipoAmbienteToStr(ide.tpAmb));
  set("FinNFe", FinalidadeNFeToStr(ide.finNFe));
  set("ProcEmi", foundation::ProcessoEmissaoToStr(ide.procEmi));
  set("VerProc", ide.verProc);
  // Layout 2.00 carries the exit time in a field of its own. The value is exactly representable,
  // so comparing for equality works here.
  if (n.infNFe.Versao() == 2.00) {
    set("HoraSaida", ide.hSaiEnt == 0 ? std::string() : rtl::TimeToStr(ide.hSaiEnt));
  } else {
    // The other layouts hold date and time together in dSaiEnt, so the time is its fractional
    // part: a fraction of 0.4375 is 10:30. A zero fraction is read as no time given and prints
    // blank, which also applies to an exit at exactly midnight.
    const rtl::TDateTime hora = rtl::TimeOf(ide.dSaiEnt);
    set("HoraSaida", hora == 0 ? std::string() : rtl::TimeToStr(hora));
  }
  if (ide.modelo == 65) {
    // The test environment notice outranks the contingency notice, so a contingency invoice issued
    // in the test environment shows only the former.
    if (ide.tpAmb == foundation::taHomologacao) set("MensagemFiscal", "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
    else if (ide.tpEmis != foundation::teNormal) set("MensagemFiscal", "EMITIDA EM CONTINGÊNCIA\r\nPendente de autorização");
    else set("MensagemFiscal", "ÁREA DE MENSAGEM FISCAL");
    // The query address stored in the invoice wins. The owner's component works one out from
    // state, environment and layout version only when it is missing; without that component the
    // column is empty.
    std::string url = n.infNFeSupl.urlChave;
    if (url.empty() && FOwner.VstNFe()) url = FOwner.VstNFe()->URLConsultaNFCe(ide.cUF, ide.tpAmb, n.infNFe.Versao());
    set("URL", url);
  }
  ds.Post();
}

void TVstNFeFRClass::PreencherEmitente() {
  auto& ds = DS("Emitente");
  ds.CreateDataSet();
  if (!NFe) return;
  const auto& e = NFe->Emit;
  const auto& a = e.EnderEmit;
  ds.Append();
  auto set = [&](const char* f, const rtl::Variant& v) { ds.FieldByName(f).SetValue(v); };
  set("CNPJ", foundation::FormatarCNPJCPF(e.CNPJCPF));
  set("XNome", FOwner.EscolherNomeEmitente(e.xNome, e.xFant));
  set("XFant", e.xFant);
  // Has to run before the address block is composed, because the block reads these columns back
  // from the row.
  PreencherEndereco(ds, a);
  set("IE", e.IE);
  set("IM", e.IM);
  set("IEST", e.IEST);
  // Regime "1", Simples Nacional, labels the tax code column CSOSN. This matches
  // PreencherDadosProdutos, which puts the CSOSN code in CST for that regime and the ordinary CST
  // code for the others.
  const std::string crt = foundation::CRTToStr(e.CRT);
  set("CRT", crt);
  set("DESCR_CST", crt == "1" ? "CSOSN" : "CST");
  // Reads what was just stored, so the address block shows the normalised town and the formatted
  // postcode and phone, without outer blanks.
  auto f = [&](const char* n) { return rtl::Trim(ds.FieldByName(n).AsString()); };
  // Builds the address block with carriage returns as line breaks: street, number, optional
  // complement, district, town, state and postcode on the first line, phone on the second. Street
  // "RUA A", number "10" and no complement start it as "RUA A, 10 - ".
  std::string end = f("XLgr") + ", " + f("Nro");
  if (!f("XCpl").empty()) end += ", " + f("XCpl");
  end += " - " + f("XBairro") + " - " + f("XMun") + " - " + f("UF") + " - CEP: " + f("CEP") + "\r" + " Fone: " + f("Fone");
  // The fax joins the phone line, while site and e-mail each start a new one; blank settings add
  // nothing, not even an empty line.
  if (!rtl::Trim(FOwner.Fax).empty()) end += " - FAX: " + foundation::FormatarFone(rtl::Trim(FOwner.Fax));
  if (!rtl::Trim(FOwner.Site).empty()) end += "\r" + rtl::Trim(FOwner.Site);
  if (!rtl::Trim(FOwner.Email).empty()) end += "\r" + rtl::Trim(FOwner.Email);
  set("DADOS_ENDERECO", end);
  ds.Post();
}

void TVstNFeFRClass::PreencherDestinatario() {
  // A foreign recipient's identifier takes the place of the CNPJ or CPF and is stored unformatted,
  // since the Brazilian digit groups do not apply to it.
  auto& ds = DS("Destinatario");
  ds.CreateDataSet();
  if (!NFe) return;
  const auto& d = NFe->Dest;
  const auto& a = d.EnderDest;
  ds.Append();
  auto set = [&](const char* f, const rtl::Variant& v) { ds.FieldByName(f).SetValue(v); };
  set("CNPJCPF", !d.idEstrangeiro.empty() ? d.idEstrangeiro : foundation::FormatarCNPJCPF(d.CNPJCPF));
  set("XNome", d.xNome);
  PreencherEndereco(ds, a);
  set("IE", d.IE);
  // Only the consumer invoice uses this single text block, which joins the recipient's identity
  // and address.
  if (NFe->Ide.modelo == 65) {
    auto f = [&](const char* n) { return rtl::Trim(ds.FieldByName(n).AsString()); };
    std::string c;
    // The foreign identifier is tested first because it already sits in the CNPJCPF column and
    // would otherwise be labelled as a Brazilian number. The CPF or CNPJ label goes by the raw
    // value: 11 characters make a CPF, other lengths a CNPJ. With no identifier the buyer is
    // printed as unidentified, even if a name is present.
    if (!d.idEstrangeiro.empty()) c = "ESTRANGEIRO: " + f("CNPJCPF") + " " + f("XNome");
    else if (!f("CNPJCPF").empty()) c = (d.CNPJCPF.size() == 11 ? "CPF: " : "CNPJ: ") + f("CNPJCPF") + " " + f("XNome");
    else c = "CONSUMIDOR NÃO IDENTIFICADO";
    // Each address line depends on its leading column; the last one needs the town, so a district
    // without a town is not printed.
    if (!f("XLgr").empty()) c += "\r" + f("XLgr") + ", " + f("Nro");
    if (!f("XCpl").empty()) c += "\r" + f("XCpl");
    if (!f("XMun").empty()) c += "\r" + f("XBairro") + " - " + f("XMun") + "/" + f("UF");
    set("Consumidor", c);
  }
  ds.Post();
}

namespace {
// A template, so that the pickup and delivery places need only share member names, not a type.
template <class Local>
void PreencherLocal(rtl::TClientDataSet& ds, const Local& l) {
  ds.CreateDataSet();
  // The document number decides whether the place exists: with it empty no row is written, even if
  // address fields are filled.
  if (l.CNPJCPF.empty()) return;
  ds.Append();
  ds.FieldByName("CNPJ").SetAsString(foundation::FormatarCNPJCPF(l.CNPJCPF));
  ds.FieldByName("XLgr").SetAsString(l.xLgr);
  ds.FieldByName("Nro").SetAsString(l.nro);
  ds.FieldByName("XCpl").SetAsString(l.xCpl);
  ds.FieldByName("XBairro").SetAsString(l.xBairro);
  ds.FieldByName("CMun").SetAsString(rtl::IntToStr(l.cMun));
  ds.FieldByName("XMun").SetAsString(TVstNFeFRClass::NormalizarTexto(l.xMun));
  ds.FieldByName("UF").SetAsString(l.UF);
  ds.Post();
}
}  // namespace

void TVstNFeFRClass::PreencherLocalRetirada() {
  // Without an invoice the set is still created and left empty, so the report can open it.
  if (NFe) PreencherLocal(DS("LocalRetirada"), NFe->Retirada);
  else DS("LocalRetirada").CreateDataSet();
}

void TVstNFeFRClass::PreencherLocalEntrega() {
  if (NFe) PreencherLocal(DS("LocalEntrega"), NFe->Entrega);
  else DS("LocalEntrega").CreateDataSet();
}

void TVstNFeFRClass::PreencherTransportador() {
  auto& ds = DS("Transportador");
  ds.CreateDataSet();
  if (!NFe) return;
  const auto& t = NFe->Transp;
  bool conhecida = false;
  // The wording of the freight mode depends on the layout version. DblToVersaoDF reports through
  // its first argument whether it knows the number; if not, the 4.00 wording is used.
  const TfisVersaoDF versao = DblToVersaoDF(conhecida, NFe->infNFe.Versao());
  const std::string mod = ModalidadeFreteToDescricao(t.modFrete, conhecida ? versao : ve400);
  ds.Append();
  ds.FieldByName("ModFrete").SetAsString(mod);
  ds.FieldByName("CNPJCPF").SetAsString(foundation::FormatarCNPJCPF(t.Transporta.CNPJCPF));
  ds.FieldByName("XNome").SetAsString(t.Transporta.xNome);
  ds.FieldByName("IE").SetAsString(t.Transporta.IE);
  ds.FieldByName("XEnder").SetAsString(t.Transporta.xEnder);
  ds.FieldByName("XMun").SetAsString(NormalizarTexto(t.Transporta.xMun));
  ds.FieldByName("UF").SetAsString(t.Transporta.UF);
  ds.Post();
}

void TVstNFeFRClass::PreencherVeiculo() {
  auto& ds = DS("Veiculo");
  ds.CreateDataSet();
  if (!NFe) return;
  // Values go in by position: plate, state, RNTC, as listed in Campos. The row is written even
  // when the invoice has no vehicle data.
  ds.AppendRecord({NFe->Transp.veicTransp.placa, NFe->Transp.veicTransp.UF, NFe->Transp.veicTransp.RNTC});
}

void TVstNFeFRClass::PreencherVolumes() {
  auto& ds = DS("Volumes");
  ds.CreateDataSet();
  if (!NFe) return;
  // One row per volume group, with values in the column order of Campos; an invoice without
  // volumes leaves the set empty.
  for (const auto& v : NFe->Transp.Vol)
    ds.AppendRecord({static_cast<double>(v.qVol), v.esp, v.marca, v.nVol, D(v.pesoL), D(v.pesoB)});
  // Appending leaves the cursor on the last row, so it is moved back for readers that start at the
  // current one.
  ds.First();
}

// ------------------------------------------------------------------- items

std::string TVstNFeFRClass::TextoTributosItem(int Item) const {
  // Builds the approximate tax note of one item. Item is a zero-based position in Det and must be
  // valid. The text is empty when the tax total is zero or the per-item display is switched off.
  const auto& det = NFe->Det[Item];
  if (det.Imposto.vTotTrib.IsZero() || !ExibirTotalTributosItem) return {};
  // The percentage is taken on the product value, or on the item's share of the invoice total when
  // ptValorNF is chosen. With a tax of 18 and products of 100 it is 18%; adding 20 of freight
  // under ptValorNF makes the base 120 and the result 15%.
  double base = D(det.Prod.vProd);
  if (TributosPercentual == foundation::ptValorNF)
    base = D(det.Prod.vProd + det.Prod.vFrete + det.Prod.vOutro + det.Prod.vSeg + det.Imposto.IPI.vIPI +
             det.Imposto.ICMS.vICMSST);
  // A zero base gives 0% instead of a division by zero.
  const double perc = base == 0 ? 0 : D(det.Imposto.vTotTrib) * 100 / base;
  return "Val Aprox Tributos: R$ " + FormatNumberBrazil(D(det.Imposto.vTotTrib), ",0.00") + " (" +
         FormatNumberBrazil(perc, ",0.00") + "%)";
}

std::string TVstNFeFRClass::TextoAdicionalItem(int Item, const std::string& infAdProd) const {
  // Joins the issuer's note, the tax note and, if enabled, the vehicle, medicine, lot, weapon and
  // fuel details, then breaks the whole into trimmed lines.
  std::string t = infAdProd + TextoTributosItem(Item);
  if (FOwner.ImprimirDetalhamentoEspecifico) {
    // The detail methods below read FSeparador, so it has to be set before they are called. It
    // decides whether their entries are kept apart by semicolons or run on with dashes.
    FSeparador = QuebraLinhaEmDetalhamentoEspecifico ? ";" : " - ";
    t += TextoDetalheVeiculo(Item) + TextoDetalheMedicamentos(Item) + TextoDetalheRastro(Item) +
         TextoDetalheArmas(Item) + TextoDetalheCombustivel(Item);
  }
  // Returned before any line break is added, so an item without extra text does not gain a blank
  // line.
  if (rtl::Trim(t).empty()) return t;
  std::vector<std::string> linhas;
  for (const auto& p : rtl::SplitToArray(t)) linhas.push_back(rtl::Trim(p));
  // The leading carriage return puts the text on a line below the product name.
  // PreencherDadosProdutos trims it off again where it supplies its own break.
  return "\r" + rtl::Trim(rtl::Join(linhas, "\r\n"));
}

void TVstNFeFRClass::PreencherDadosProdutos() {
  auto& par = DS("Parametros");
  // Makes the method usable without PreencherDadosNFe: if the parameter row is missing it is
  // created here, since the masks below are read from it.
  if (!par.Active() || par.IsEmpty()) PreencherParametros();
  par.First();
  auto& ds = DS("DadosProdutos");
  ds.CreateDataSet();
  if (!NFe) return;
  // A consumer invoice lists its items only in the detailed layout; otherwise the set stays empty.
  if (NFe->Ide.modelo == 65 && !Detalhado) return;
  const int iFormato = par.FieldByName("iFormato").AsInteger();
  // Format 0 derives the mask from a number of decimals; the other formats use the mask text from
  // the parameters.
  const std::string maskQ = iFormato == 0 ? DecimalFormatMask(par.FieldByName("Casas_qCom").AsInteger())
                                          : par.FieldByName("Mask_qCom").AsString();
  const std::string maskV = iFormato == 0 ? DecimalFormatMask(par.FieldByName("Casas_vUnCom").AsInteger())
                                          : par.FieldByName("Mask_vUnCom").AsString();
  // Holds back notifications to bound controls while rows are added; the EnableControls call after
  // the loop must stay paired with it.
  ds.DisableControls();
  for (int i = 0; i < NFe->Det.Count(); ++i) {
    const auto& det = NFe->Det[i];
    const auto& p = det.Prod;
    const auto& icms = det.Imposto.ICMS;
    ds.Append();
    // VProd is net of discount when the owner prints net totals, in line with the "LÍQUIDO"
    // caption in Parametros. Valorliquido is net in both cases.
    auto set = [&](const char* f, const rtl::Variant& v) { ds.FieldByName(f).SetValue(v); };
    set("CProd", FOwner.EscolherCodigoProduto(p.cEAN, p.cProd));
    set("cEAN", p.cEAN);
    set("XProd", rtl::StringReplace(p.xProd, ";", "\r"));
    // Computed once because it goes both into infAdProd and into the combined product description.
    const std::string adicional = TextoAdicionalItem(i, det.infAdProd);
    set("infAdProd", adicional);
    set("NCM", p.NCM);
    set("EXTIPI", p.EXTIPI);
    set("genero", "");
    set("CFOP", p.CFOP);
    set("UCom", p.uCom);
    set("QCom", D(p.qCom));
    set("VUnCom", p.vUnCom);
    set("VProd", Fmt(FOwner.ImprimirTotalLiquido ? p.vProd - p.vDesc : p.vProd));
    set("cEANTrib", p.cEANTrib);
    set("UTrib", p.uTrib);
    set("QTrib", D(p.qTrib));
    set("vUnTrib", p.vUnTrib);
    set("vFrete", Fmt(p.vFrete));
    set("vOutro", Fmt(p.vOutro));
    set("vSeg", Fmt(p.vSeg));
    // The discount column shows an amount or, under ImprimirDescPorc, a percentage of quantity
    // times unit price. With 2 units at 50 and a discount of 5, the total is 100 and the column
    // shows 5,00.
    double desconto = D(p.vDesc);
    if (FOwner.ImprimirDescPorc) {
      const double total = D(p.qCom) * p.vUnCom;
      // A quantity, price or discount that is not positive gives 0, which also keeps the divisor
      // above zero.
      desconto = (D(p.vDesc) > 0 && D(p.qCom) > 0 && p.vUnCom > 0) ? D(p.vDesc) * 100 / total : 0;
    }
    set("vDesc", FormatNumberBrazil(desconto, "###,###,##0.00"));
    set("ORIGEM", foundation::OrigemMercadoriaToStr(icms.orig));
    set("CST", NFe->Emit.CRT == foundation::crtSimplesNacional ? foundation::CSOSNIcmsToStr(icms.CSOSN)
                                                               : foundation::CSTIcmsToStr(icms.CST));
    set("vBC", Fmt(icms.vBC));
    set("pICMS", Fmt(icms.pICMS));
    set("vICMS", Fmt(icms.vICMS));
    set("vIPI", Fmt(det.Imposto.IPI.vIPI));
    set("pIPI", Fmt(det.Imposto.IPI.pIPI));
    set("VTotTrib", Fmt(ExibirTotalTributosItem ? det.Imposto.vTotTrib : rtl::Currency()));
    set("ChaveNFe", NFe->infNFe.ID);
    set("vISSQN", Fmt(det.Imposto.ISSQN.vISSQN));
    set("vBcISSQN", Fmt(det.Imposto.ISSQN.vBC));
    set("vBcST", Fmt(icms.vBCST));
    set("vICMSST", Fmt(icms.vICMSST));
    // Read back from the row, so the semicolons of the product name are already line breaks.
    std::string descricao = rtl::Trim(ds.FieldByName("XProd").AsString());
    if (!adicional.empty()) descricao += "\r" + rtl::Trim(adicional);
    set("DescricaoProduto", descricao);
    // Commercial unit, quantity and price are the default, and the option below may replace them.
    std::string unidade = p.uCom, quantidade = FormatNumberBrazil(D(p.qCom), maskQ),
                valor = FormatNumberBrazil(p.vUnCom, maskV);
    // With iuTributavel the taxable values replace the commercial ones. With the combined option
    // both are printed, but only if the units differ: "CX" and "UN" are joined by the owner's
    // methods, while "UN" twice keeps the commercial values alone. The joined texts do not use the
    // masks above.
    if (ImprimirUnQtVlComercial == foundation::iuTributavel) {
      unidade = p.uTrib;
      quantidade = FormatNumberBrazil(D(p.qTrib), maskQ);
      valor = FormatNumberBrazil(p.vUnTrib, maskV);
    } else if (ImprimirUnQtVlComercial == foundation::iuComercialETributavel && p.uCom != p.uTrib) {
      unidade = FOwner.JuntarUnidades(p.uCom, p.uTrib);
      quantidade = FOwner.JuntarQuantidades(D(p.qCom), D(p.qTrib));
      valor = FOwner.JuntarValoresUnitarios(p.vUnCom, p.vUnTrib);
    }
    set("Unidade", unidade);
    set("Quantidade", quantidade);
    set("ValorUnitario", valor);
    set("Valorliquido", Fmt(p.vProd - p.vDesc));
    set("ValorAcrescimos", Fmt(p.vProd + p.vOutro));
    ds.Post();
  }
  ds.EnableControls();
  ds.First();
}

// ------------------------------------------------------------------- totals

void TVstNFeFRClass::PreencherCalculoImposto() {
  // Writes one row of invoice totals; the values are positional and must keep the CalculoImposto
  // column order in Campos.
  auto& ds = DS("CalculoImposto");
  ds.CreateDataSet();
  if (!NFe) return;
  const auto& t = NFe->Total.ICMSTot;
  double perc = 0;
  // Works out the tax share shown beside the total. Taxes of 30 are 15% of products worth 200, or
  // 12.5% of an invoice worth 240. A base that is not positive gives 0, and the custom option
  // takes the configured figure without calculating.
  switch (TributosPercentual) {
    case foundation::ptValorProdutos: perc = D(t.vProd) > 0 ? D(t.vTotTrib) * 100 / D(t.vProd) : 0; break;
    case foundation::ptValorNF: perc = D(t.vNF) > 0 ? D(t.vTotTrib) * 100 / D(t.vNF) : 0; break;
    case foundation::ptPersonalizado: perc = TributosPercentualPersonalizado; break;
  }
  // Change recorded in the invoice wins when positive; otherwise the value set on this object is
  // used.
  const rtl::Currency troco = NFe->pag.vTroco > rtl::Currency() ? NFe->pag.vTroco : vTroco;
  // The last column, ValorApagar, is products less discount plus other charges: 100 - 10 + 5 gives
  // 95. The tax source is wrapped in "(Fonte: ...)" only when there is one, so no empty brackets
  // are printed.
  ds.AppendRecord({D(t.vBC), D(t.vICMS), D(t.vBCST), D(t.vST), D(t.vProd), D(t.vFrete), D(t.vSeg), D(t.vDesc),
                   D(t.vII), D(t.vIPI), D(t.vPIS), D(t.vCOFINS), D(t.vOutro), D(t.vNF), D(t.vTotTrib), perc,
                   TributosFonte.empty() ? std::string() : "(Fonte: " + TributosFonte + ")", D(t.vProd + troco),
                   D(troco), D(t.vProd - t.vDesc + t.vOutro)});
}

void TVstNFeFRClass::PreencherISSQN() {
  auto& ds = DS("ISSQN");
  ds.CreateDataSet();
  if (!NFe) return;
  const auto& i = NFe->Total.ISSQNtot;
  // One row even when the service totals are zero; the order must match the ISSQN columns.
  ds.AppendRecord({D(i.vServ), D(i.vBC), D(i.vISS), D(i.vDescIncond), D(i.vISSRet)});
}

void TVstNFeFRClass::PreencherFatura() {
  auto& ds = DS("Fatura");
  ds.CreateDataSet();
  if (!NFe || !ExibeCampoFatura) return;
  // From layout 4.00 on, the payment indicator of the header no longer decides whether there is a
  // row or what its caption says.
  const bool v4 = NFe->infNFe.Versao() >= 4.0;
  const auto& fat = NFe->Cobr.Fat;
  // Without an invoice bill number there is nothing to show in 4.00, or in older layouts with the
  // payment type "others". Older cash or term invoices still get a row for the sake of the
  // caption: 3.10, cash and no number prints "PAGAMENTO À VISTA" alone.
  if (fat.nFat.empty() && (v4 || NFe->Ide.indPag == foundation::ipOutras)) return;
  ds.Append();
  ds.FieldByName("iForma").SetAsInteger(static_cast<int>(NFe->Ide.indPag));
  std::string pagamento;
  if (v4) pagamento = "DADOS DA FATURA";
  else if (NFe->Ide.indPag == foundation::ipVista) pagamento = "PAGAMENTO À VISTA";
  else if (NFe->Ide.indPag == foundation::ipPrazo) pagamento = "PAGAMENTO A PRAZO";
  else if (NFe->Ide.indPag == foundation::ipOutras) pagamento = "OUTROS";
  ds.FieldByName("Pagamento").SetAsString(pagamento);
  // Without a bill number these columns stay unset and do not appear as zero amounts.
  if (!fat.nFat.empty()) {
    ds.FieldByName("nFat").SetAsString(fat.nFat);
    ds.FieldByName("vOrig").SetAsFloat(D(fat.vOrig));
    ds.FieldByName("vDesc").SetAsFloat(D(fat.vDesc));
    ds.FieldByName("vLiq").SetAsFloat(D(fat.vLiq));
  }
  ds.Post();
}

void TVstNFeFRClass::PreencherDuplicatas() {
  auto& ds = DS("Duplicatas");
  ds.CreateDataSet();
  if (!NFe) return;
  // For cash invoices up to layout 3.10 the instalments are left out when the bill section is on,
  // because PreencherFatura then already prints the cash caption.
  if (ExibeCampoFatura && NFe->Ide.indPag == foundation::ipVista && NFe->infNFe.Versao() <= 3.10) return;
  // Each instalment repeats the invoice identifier in ChaveNFe. The values follow the Duplicatas
  // column order, with the due date as text and the amount as a number.
  for (const auto& d : NFe->Cobr.Dup)
    ds.AppendRecord({d.nDup, rtl::FormatDateTime("dd/mm/yyyy", d.dVenc), D(d.vDup), NFe->infNFe.ID});
}

void TVstNFeFRClass::PreencherPagamento() {
  auto& ds = DS("Pagamento");
  ds.CreateDataSet();
  if (!NFe) return;
  // One row per payment entry of the invoice, in the order they are stored.
  for (const auto& p : NFe->pag) {
    ds.Append();
    ds.FieldByName("tPag").SetAsString(foundation::FormaPagamentoToDescricao(p.tPag));
    ds.FieldByName("vPag").SetAsFloat(D(p.vPag));
    ds.FieldByName("CNPJ").SetAsString(p.CNPJ.empty() ? std::string() : foundation::FormatarCNPJ(p.CNPJ));
    // The card brand is described only when the payment has a CNPJ or an authorisation code; for
    // payments with neither the column is blank.
    ds.FieldByName("tBand").SetAsString(p.CNPJ.empty() && p.cAut.empty() ? std::string()
                                                                      : foundation::BandeiraCartaoToDescricao(p.tBand));
    ds.FieldByName("cAut").SetAsString(p.cAut);
    ds.Post();
  }
  // Change set on this object is listed as an extra row after the payments, with its label in the
  // payment type column. Code that sums vPag over the rows would therefore count it too.
  if (vTroco > rtl::Currency()) {
    ds.Append();
    ds.FieldByName("tPag").SetAsString("Troco R$");
    ds.FieldByName("vPag").SetAsFloat(D(vTroco));
    ds.Post();
  }
}

void TVstNFeFRClass::PreencherInformacoesAdicionais() {
  auto& ds = DS("InformacoesAdicionais");
  ds.CreateDataSet();
  if (!NFe) return;
  const TNFe& n = *NFe;
  // The note is put together in a fixed order: referenced documents, tax authority fields and
  // text, then issuer fields and text. Named fields become "name: text;", where the semicolon
  // closes the entry.
  std::string t = TVstNFeDANFEClass::TextoDocumentosReferenciados(n, ImprimirDadosDocReferenciados, ";");
  for (const auto& o : n.InfAdic.obsFisco) t += o.xCampo + ": " + o.xTexto + ";";
  t += n.InfAdic.infAdFisco;
  for (const auto& o : n.InfAdic.obsCont) t += o.xCampo + ": " + o.xTexto + ";";
  t += n.InfAdic.infCpl;
  // The contingency notice starts a line of its own, never glued to the issuer's text.
  if (n.Ide.tpEmis != foundation::teNormal && !rtl::Trim(t).empty() && !rtl::EndsStr(";", rtl::TrimRight(t))) t += ";";
  // Normal emission adds nothing. DPEC has its own wording with start time and reason, and the
  // remaining emission types share the general contingency notice.
  switch (n.Ide.tpEmis) {
    case foundation::teNormal: break;
    case foundation::teDPEC:
      t += "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL;";
      // A missing date or reason is replaced by a single blank, so the label still prints.
      t += "DATA/HORA INÍCIO: " + (n.Ide.dhCont == 0 ? std::string(" ") : rtl::DateTimeToStr(n.Ide.dhCont)) + ";";
      t += "MOTIVO CONTINGÊNCIA: " + (n.Ide.xJust.empty() ? std::string(" ") : n.Ide.xJust) + ";";
      break;
    default: t += "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;"; break;
  }
  // With an invoice there is one row even if no text was gathered, so the template finds an empty
  // note rather than no record.
  ds.Append();
  if (rtl::Trim(t).empty()) {
    ds.FieldByName("OBS").SetAsString("");
    ds.FieldByName("LinhasOBS").SetAsInteger(0);
  } else {
    std::string obs;
    // Each part gets its own line break, the last one included.
    for (const auto& p : rtl::SplitToArray(t)) obs += p + "\r\n";
    ds.FieldByName("OBS").SetAsString(obs);
    // LinhasOBS works as a flag, not a line count: 1 for text present, 0 for none.
    ds.FieldByName("LinhasOBS").SetAsInteger(1);
  }
  ds.Post();
}

// ------------------------------------------------------------- item details

std::string TVstNFeFRClass::TextoDetalheVeiculo(int Item) const {
  // The chassis number decides whether the item is a vehicle; without it nothing is printed.
  const auto& v = NFe->Det[Item].Prod.veicProd;
  if (v.chassi.empty()) return {};
  // The separator chosen by TextoAdicionalItem. It also opens the block, to set it apart from the
  // text before it, while the last entry ends in a semicolon whichever separator is in use.
  const std::string& S = FSeparador;
  std::string t = S;
  t += "TIPO DE OPERAÇÃO: " + TipoOperacaoToDescricao(v.tpOP) + S;
  t += "CHASSI: " + v.chassi + S;
  t += "CÓDIGO DA COR: " + v.cCor + S;
  t += "NOME DA COR: " + v.xCor + S;
  t += "POTÊNCIA DO MOTOR: " + v.pot + S;
  t += "CILINDRADAS: " + v.Cilin + S;
  t += "PESO LÍQUIDO: " + v.pesoL + S;
  t += "PESO BRUTO: " + v.pesoB + S;
  t += "NÚMERO DE SÉRIE: " + v.nSerie + S;
  t += "COMBUSTÍVEL: " + TipoCombustivelToDescricao(v.tpComb) + S;
  t += "NÚMERO DO MOTOR: " + v.nMotor + S;
  t += "CAP. MÁX. TRAÇÃO: " + v.CMT + S;
  t += "DISTÂNCIA ENTRE EIXOS: " + v.dist + S;
  t += "ANO DO MODELO: " + rtl::IntToStr(v.anoMod) + S;
  t += "ANO DE FABRICAÇÃO: " + rtl::IntToStr(v.anoFab) + S;
  t += "TIPO DE PINTURA: " + v.tpPint + S;
  t += "TIPO DE VEÍCULO: " + TipoVeiculoToDescricao(v.tpVeic) + S;
  t += "ESPÉCIE DO VEÍCULO: " + EspecieVeiculoToDescricao(v.espVeic) + S;
  t += "VIN (CHASSI): " + VINToDescricao(v.VIN) + S;
  t += "CONDIÇÃO DO VEÍCULO: " + CondicaoVeiculoToDescricao(v.condVeic) + S;
  t += "CÓDIGO MARCA MODELO: " + v.cMod + S;
  t += "CÓDIGO COR DENATRAN: " + CorDENATRANToDescricao(v.cCorDENATRAN) + S;
  t += "CAP.MÁXIMA DE LOTAÇÃO: " + rtl::IntToStr(v.lota) + S;
  t += "RESTRIÇÃO: " + RestricaoVeiculoToDescricao(v.tpRest) + ";";
  return t;
}

std::string TVstNFeFRClass::TextoDetalheMedicamentos(int Item) const {
  // Lists the item's medicines, each closed by a semicolon; from the second one on the separator
  // is put in front.
  const auto& p = NFe->Det[Item].Prod;
  const std::string& S = FSeparador;
  std::string t;
  for (const auto& m : p.med) {
    if (!t.empty()) t += S;
    // From layout 4.00 on a medicine carries the ANVISA code here, and its lots are printed by
    // TextoDetalheRastro. Older layouts give lot, manufacture and expiry with the medicine itself.
    if (NFe->infNFe.Versao() >= 4.0) {
      t += "C.P. ANVISA: " + m.cProdANVISA;
    } else {
      t += "LOTE: " + m.nLote;
      // The lot quantity is left out when it equals the item quantity, as it would say nothing
      // new. For an item of 10, a single lot of 10 prints none, while lots of 6 and 4 print both.
      if (m.qLote != p.qCom) t += S + "QTD: " + FormatNumberBrazil(D(m.qLote), ",0.00");
      t += S + "FAB: " + rtl::FormatDateTime("dd/mm/yyyy", m.dFab);
      t += S + "VAL: " + rtl::FormatDateTime("dd/mm/yyyy", m.dVal);
    }
    // The maximum consumer price applies to both layouts and is printed only when positive.
    if (m.vPMC > rtl::Currency()) t += S + "PMC: " + FormatNumberBrazil(D(m.vPMC), ",0.00");
    t += ";";
  }
  return t;
}

std::string TVstNFeFRClass::TextoDetalheRastro(int Item) const {
  // Follows the same pattern as the older medicine text, including the quantity left out when it
  // equals the item's. It does not test the layout version: the presence of tracking entries
  // decides.
  const auto& p = NFe->Det[Item].Prod;
  const std::string& S = FSeparador;
  std::string t;
  for (const auto& r : p.rastro) {
    if (!t.empty()) t += S;
    t += "LOTE: " + r.nLote;
    if (r.qLote != p.qCom) t += S + "QTD: " + FormatNumberBrazil(D(r.qLote), ",0.00");
    t += S + "FAB: " + rtl::FormatDateTime("dd/mm/yyyy", r.dFab);
    t += S + "VAL: " + rtl::FormatDateTime("dd/mm/yyyy", r.dVal);
    // The aggregation code is optional, so its label appears only with a value.
    if (!r.cAgreg.empty()) t += S + "C.AGREGAÇÃO: " + r.cAgreg;
    t += ";";
  }
  return t;
}

std::string TVstNFeFRClass::TextoDetalheArmas(int Item) const {
  const auto& p = NFe->Det[Item].Prod;
  // Weapons need both the print option and at least one entry; this test keeps a lone separator
  // from being returned.
  if (!ImprimirDadosArma || p.arma.Count() == 0) return {};
  const std::string& S = FSeparador;
  // Added once for the whole block; between weapons the semicolon that closes each one is the only
  // divider.
  std::string t = S;
  for (const auto& a : p.arma) {
    t += "TIPO DE ARMA: " + TipoArmaToDescricao(a.tpArma) + S;
    t += "No. SÉRIE ARMA: " + a.nSerie + S;
    t += "No. SÉRIE CANO: " + a.nCano + S;
    t += "DESCRIÇÃO ARMA: " + a.descr + ";";
  }
  return t;
}

std::string TVstNFeFRClass::TextoDetalheCombustivel(int Item) const {
  const auto& c = NFe->Det[Item].Prod.comb;
  // A product code that is not positive means the item is not a fuel.
  if (c.cProdANP <= 0) return {};
  const std::string& S = FSeparador;
  // Number helper for this block: quantities and rates get four decimals, the CIDE amount two and
  // the pump readings three.
  auto num = [](rtl::Currency v, const char* mask) { return rtl::FormatFloat(mask, D(v), ',', '.'); };
  std::string t = S + "CÓD. PRODUTO ANP: " + rtl::IntToStr(c.cProdANP) + S;
  if (!c.CODIF.empty()) t += "AUTORIZAÇÃO/CODIF: " + c.CODIF + S;
  if (c.qTemp > rtl::Currency()) t += "QTD. FATURADA TEMP. AMBIENTE: " + num(c.qTemp, "###,##0.0000") + S;
  t += "UF DE CONSUMO: " + c.UFcons + S;
  // The three CIDE figures belong together and depend on a positive base quantity.
  if (c.CIDE.qBCProd > rtl::Currency()) {
    t += "BASE DE CÁLCULO CIDE: " + num(c.CIDE.qBCProd, "###,##0.0000") + S;
    t += "ALÍQUOTA CIDE: " + num(c.CIDE.vAliqProd, "###,##0.0000") + S;
    t += "VALOR CIDE: " + num(c.CIDE.vCIDE, "###,##0.00");
  }
  // A nozzle number above zero means pump readings are present. The pump number is optional within
  // them, while tank, opening and closing readings are printed as they are.
  if (c.encerrante.nBico > 0) {
    t += "ENCERRANTE" + S;
    t += "BICO: " + rtl::IntToStr(c.encerrante.nBico) + S;
    if (c.encerrante.nBomba > 0) t += "BOMBA: " + rtl::IntToStr(c.encerrante.nBomba) + S;
    t += "TANQUE: " + rtl::IntToStr(c.encerrante.nTanque) + S;
    t += "NO INÍCIO: " + num(c.encerrante.vEncIni, "###,##0.000") + S;
    t += "NO FINAL: " + num(c.encerrante.vEncFin, "###,##0.000") + S;
  }
  return t;
}

// ------------------------------------------------------------- events and voiding

void TVstNFeFRClass::PreencherEventos() {
  // The columns come from a list shared with other event reports, so the set is closed and its
  // definitions emptied before they are added. Without the clearing, a second call would add the
  // same columns again.
  auto& ds = DS("Eventos");
  ds.Close();
  ds.FieldDefs().Clear();
  for (const F& f : report::CamposEventos()) ds.FieldDefs().Add(f.nome, f.tipo, f.tamanho);
  ds.CreateDataSet();
  // No event batch leaves a set with columns but no rows.
  if (!EventoNFe) return;
  for (const auto& item : EventoNFe->Evento) {
    const TInfEvento& e = item.InfEvento;
    const TRetInfEvento& r = item.RetInfEvento;
    ds.Append();
    // The shared routine fills the columns common to event reports; the assignments after it add
    // what is particular to invoice events, so they must follow it in the same row.
    dfe::PreencherEventoImpresso(ds, e, r, e.chNFe, e.DescricaoTipoEvento(), e.versaoEvento);
    auto set = [&](const char* f, const rtl::Variant& v) { ds.FieldByName(f).SetValue(v); };
    if (r.dhRegEvento != 0) set("dhRegEvento", rtl::Variant::FromDateTime(r.dhRegEvento));
    // A correction letter prints its conditions of use and the correction; the other event types
    // print the justification.
    if (e.tpEvento == foundation::teCCe) {
      // Breaks the long legal text for printing: a new line goes in after "com:" where an "I"
      // follows, and after each semicolon. In the correction text the semicolons are replaced by
      // the line break instead.
      std::string uso = rtl::StringReplace(e.detEvento.xCondUso(), "com: I", "com:\r I");
      set("xCondUso", rtl::StringReplace(uso, ";", ";\r"));
      set("xCorrecao", rtl::StringReplace(e.detEvento.xCorrecao, ";", "\r"));
    } else {
      set("xJust", e.detEvento.xJust);
    }
    ds.Post();
  }
  // Back to the first event, since appending left the cursor on the last one.
  ds.First();
}

void TVstNFeFRClass::PreencherInutilizacao() {
  // The voiding report does not go through PreencherDadosNFe, so the parameter row it needs is
  // filled here.
  PreencherParametros();
  auto& ds = DS("Inutilizacao");
  // Closed and cleared first, as for the events, so that repeated calls start from an empty column
  // list.
  ds.Close();
  ds.FieldDefs().Clear();
  for (const F& f : std::vector<F>{{"ID", ftString, 44}, {"CNPJ", ftString, 20}, {"nProt", ftString, 20},
                                   {"Modelo", ftInteger, 0}, {"Serie", ftInteger, 0}, {"Ano", ftInteger, 0},
                                   {"nNFIni", ftInteger, 0}, {"nNFFin", ftInteger, 0}, {"xJust", ftString, 50},
                                   {"versao", ftString, 20}, {"TpAmb", ftString, 32}, {"verAplic", ftString, 20},
                                   {"cStat", ftInteger, 0}, {"xMotivo", ftString, 50}, {"cUF", ftString, 2},
                                   {"dhRecbto", ftDateTime, 0}})
    ds.FieldDefs().Add(f.nome, f.tipo, f.tamanho);
  ds.CreateDataSet();
  // Without a reply the set keeps its columns and has no rows.
  if (!RetInutNFe) return;
  const TRetInutNFe& r = *RetInutNFe;
  ds.Append();
  // State and environment are stored as printable text here, the state as its abbreviation and the
  // environment in words, whereas Identificacao keeps their codes.
  auto set = [&](const char* f, const rtl::Variant& v) { ds.FieldByName(f).SetValue(v); };
  set("ID", rtl::KeepDigits(r.Id));
  set("CNPJ", foundation::FormatarCNPJCPF(r.CNPJ));
  set("nProt", r.nProt);
  set("Modelo", r.Modelo);
  set("Serie", r.Serie);
  set("Ano", r.ano);
  set("nNFIni", r.nNFIni);
  set("nNFFin", r.nNFFin);
  set("xJust", r.xJust);
  set("versao", r.versao);
  set("verAplic", r.verAplic);
  set("cStat", r.cStat);
  set("xMotivo", r.xMotivo);
  // A zero receipt time means none was returned, and the column stays unset.
  if (r.dhRecbto != 0) set("dhRecbto", rtl::Variant::FromDateTime(r.dhRecbto));
  set("cUF", foundation::CodigoUFParaUF(r.cUF));
  set("TpAmb", r.tpAmb == foundation::taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL");
  ds.Post();
}

}  // namespace nfe
