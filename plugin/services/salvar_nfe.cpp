/*
 * Writes an invoice, with the authority's answer and sums over its items, into the NFE table, and
 * works out an issuer's next number. Both writers follow one path: Somar walks the items and looks
 * up each product, PrepararLinha binds the values to the statement Comando builds, and the query
 * is executed. They share the connection's single query object, so the sums must be complete
 * before the row's SQL is set. SalvarNFe writes only the row, while GravarNFeAutorizada hands the
 * row, the issuer's number and the order's number to GravarPassos as steps.
 */
#include "plugin/services/salvar_nfe.h"

#include <string>
#include <vector>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/services/conexao_propria.h"
#include "plugin/services/gravacao_incompleta.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

using rtl::Currency;

namespace {

// The order is binding: Comando pairs these names by position with its written column list, and
// PrepararLinha reads entries 40 to 47 as the eight group columns. A new column must go into both
// lists, and the size and the loop limits must follow.
const char* const kColunas[52] = {
    "NUMERO",          "SERIE",           "DATA_EMISSAO",     "PRODUTOS",           "ICMS_ST",
    "FRETE",           "SEGURO",          "IPI",              "OUTRAS_DESP",        "DESCONTO",
    "TOTAL_NFE",       "BC_ICMS",         "ICMS",             "TIPO",               "E_S",
    "CHAVE",           "MENSAGEM",        "PROTOCOLO",        "RECIBO",             "STATUS",
    "IMP",             "COFINS_ST",       "PIS_ST",           "ISSQN",              "COFINS",
    "PIS",             "PESSOA_F_J",      "UF_DESTINO",       "CNPJ",               "CPF",
    "CFOP",            "IE",              "EMITENTE",         "TOTAL_MONOFASICO",   "CPF_CNPJ_MOTORISTA",
    "VEICULO",         "PESO_TOTAL",      "TOTAL_15405_PNEU", "TOTAL_15405_CAMARA", "TOTAL_15405_PECAS",
    "FBIKEDUF",        "JBIKEDUF",        "FBIKEFUF",         "JBIKEFUF",           "FMOTODUF",
    "JMOTODUF",        "FMOTOFUF",        "JMOTOFUF",         "TOTAL606102",        "TOTALBASE606102",
    "TOTALICMS606102", "TOTAL_ORIGEM_1"};

std::vector<std::string> Comando(bool substituir) {
  std::vector<std::string> l = {
      std::string(substituir ? "UPDATE OR INSERT" : "INSERT") + " INTO NFE(NUMERO, SERIE, DATA_EMISSAO, PRODUTOS, ICMS_ST,",
      "FRETE, SEGURO, IPI, OUTRAS_DESP, DESCONTO, TOTAL_NFE, BC_ICMS,",
      "ICMS, TIPO, E_S, CHAVE, MENSAGEM, PROTOCOLO, RECIBO, STATUS, IMP,",
      "COFINS_ST, PIS_ST, ISSQN, COFINS, PIS, PESSOA_F_J, UF_DESTINO, CNPJ,",
      "CPF, CFOP, IE, EMITENTE, TOTAL_MONOFASICO, CPF_CNPJ_MOTORISTA, VEICULO,",
      "PESO_TOTAL, TOTAL_15405_PNEU, TOTAL_15405_CAMARA, TOTAL_15405_PECAS,",
      "FBIKEDUF, JBIKEDUF, FBIKEFUF, JBIKEFUF, FMOTODUF, JMOTODUF, FMOTOFUF, JMOTOFUF,",
      "TOTAL606102, TOTALBASE606102, TOTALICMS606102, TOTAL_ORIGEM_1)"};
  std::string valores = "VALUES(";
  for (int i = 0; i < 52; ++i) {
    valores += std::string(":x") + kColunas[i] + (i < 51 ? ", " : ")");
    // Breaks the parameter list after every sixth name; the last line carries the remaining four,
    // indexes 48 to 51.
    if (i % 6 == 5 || i == 51) {
      l.push_back(valores);
      valores.clear();
    }
  }
  // Makes the access key decide which row is replaced; without this clause Firebird would match on
  // the primary key.
  if (substituir) l.push_back("MATCHING (CHAVE)");
  return l;
}

std::string TipoNFe(nfe::TfisFinalidadeNFe f) {
  switch (f) {
    case nfe::fnComplementar: return "COMPLEMENTAR";
    case nfe::fnAjuste: return "AJUSTE";
    case nfe::fnDevolucao: return "DEVOLUCAO";
    // Any purpose not listed above is recorded as NORMAL.
    default: return "NORMAL";
  }
}

// The comparison is case-sensitive: StatusNFe lowers its text first, while product names must hold
// "PNEU" or "CAMARA" in capitals.
bool Contem(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

// The sums of the host's fiscal reports, T1 to T8 and the eight group columns.
struct TSomas {
  Currency monofasico, pneu, camara, pecas;
  Currency grupos[8];  // FBIKEDUF, JBIKEDUF, FBIKEFUF, JBIKEFUF, FMOTODUF, JMOTODUF, FMOTOFUF, JMOTOFUF
  Currency total6102, base6102, icms6102, origem1;
};

// Runs one product query per item on `q`, replacing whatever SQL it held, so a caller has to set
// its own statement afterwards. An empty `progresso` is accepted and skipped.
TSomas Somar(const nfe::TNFe& n, hostdb::TQuorIBQuery& q, const TProgressoSalvar& progresso) {
  TSomas s;
  const int total = n.Det.Count();
  if (progresso) progresso(0, total);
  const std::string& ufDest = n.Dest.EnderDest.UF;
  const size_t tamanhoDoc = n.Dest.CNPJCPF.size();
  for (int i = 0; i < total; ++i) {
    const nfe::TDetCollectionItem& d = n.Det[i];
    const nfe::TProd& p = d.Prod;
    const nfe::TICMS& icms = d.Imposto.ICMS;
    // Product value plus IPI, used for the 5405, 6102 and group totals; the monofasico, base and
    // origin sums take the product value alone. An item of 100.00 with 10.00 of IPI that meets the
    // 6102 test adds 110.00 to total6102 and 100.00 to base6102.
    const Currency valor = p.vProd + d.Imposto.IPI.vIPI;
    if ((Contem(p.xProd, "PNEU") || Contem(p.xProd, "CAMARA")) && ufDest == "RN") s.monofasico += p.vProd;
    if (p.CFOP == "5405" && icms.orig == foundation::oeEstrangeiraImportacaoDireta) {
      // The first match wins, so a name holding both words counts as PNEU, and a name with neither
      // goes to pecas.
      if (Contem(p.xProd, "PNEU"))
        s.pneu += valor;
      else if (Contem(p.xProd, "CAMARA"))
        s.camara += valor;
      else
        s.pecas += valor;
    }
    q.Close();
    q.SetSQL({"select filo from produtos where codigo = :xCODIGO"});
    q.ParamByName("xCODIGO").SetAsInteger(rtl::StrToInt(p.cProd));
    q.Open();
    // The value is copied out before the query closes. A product that is not in the table gives an
    // empty group, which falls in the FMOTO/JMOTO half below.
    const std::string grupo = q.IsEmpty() ? std::string() : q.Fields(0).AsString();
    q.Close();
    // The note is looked for in the invoice's own additional text, not the item's, so it qualifies
    // all the 6102 items with CST 00 at once. It must appear with exactly this spelling.
    if (p.CFOP == "6102" && icms.CST == foundation::cst00 &&
        Contem(n.InfAdic.infCpl, "OBS:ICMS DESTACADO PARA FINS DE CREDITO DO ADQUIRENTE")) {
      s.total6102 += valor;
      s.base6102 += p.vProd;
      s.icms6102 += icms.vICMS;
    }
    if (icms.orig == foundation::oeEstrangeiraImportacaoDireta) s.origem1 += p.vProd;
    // 11 digits are a CPF and 14 a CNPJ; with a document of another length, or none, the item
    // enters no group column.
    if (tamanhoDoc == 11 || tamanhoDoc == 14) {
      const bool bicicleta = grupo == "B" || grupo == "K";
      // Three choices add up to the position in `grupos`: 0 or 4 for the product group, 0 or 2 for
      // RN or another state, 0 or 1 for CPF or CNPJ. Group "K" sold to a CNPJ in SP gives 0 + 2 +
      // 1 = 3, which is JBIKEFUF.
      const int indice = (bicicleta ? 0 : 4) + (ufDest == "RN" ? 0 : 2) + (tamanhoDoc == 14 ? 1 : 0);
      s.grupos[indice] += valor;
    }
    if (progresso) progresso(i + 1, total);
  }
  if (progresso) progresso(0, total);
  return s;
}

}  // namespace

std::string StatusNFe(std::string_view xMotivo) {
  const std::string motivo = rtl::LowerCase(xMotivo);
  std::string status = "OUTRO";
  // The tests run in rising priority and a later match overwrites an earlier one: a reason with
  // both "autorizado" and "cancelamento" ends as CANCELADA. A text matching none stays OUTRO.
  if (Contem(motivo, "autorizado")) status = "AUTORIZADA";
  if (Contem(motivo, "rejeicao")) status = "REJEITADA";
  if (Contem(motivo, "cancelamento")) status = "CANCELADA";
  return status;
}

namespace {

// The row's statement with the invoice's values, ready to run.
void PrepararLinha(hostdb::TQuorIBQuery& q, const nfe::TNFe& n, const TSomas& s, const std::string& sufixo,
                   const std::string& emitente, bool substituir) {
  const nfe::TICMSTot& tot = n.Total.ICMSTot;
  const nfe::TProcNFe& proc = n.procNFe;
  // The statement comes first because the parameters bound below are found by name in it.
  q.SetSQL(Comando(substituir));
  auto par = [&](const char* coluna) -> hostdb::TParam& { return q.ParamByName(std::string("x") + coluna); };
  par("NUMERO").SetAsInteger(n.Ide.nNF);
  par("SERIE").SetAsString(rtl::IntToStr(n.Ide.serie));
  par("DATA_EMISSAO").SetAsDateTime(n.Ide.dEmi);
  par("PRODUTOS").SetAsCurrency(tot.vProd);
  par("ICMS_ST").SetAsCurrency(tot.vST);
  par("FRETE").SetAsCurrency(tot.vFrete);
  par("SEGURO").SetAsCurrency(tot.vSeg);
  par("IPI").SetAsCurrency(tot.vIPI);
  par("OUTRAS_DESP").SetAsCurrency(tot.vOutro);
  par("DESCONTO").SetAsCurrency(tot.vDesc);
  par("TOTAL_NFE").SetAsCurrency(tot.vNF);
  par("BC_ICMS").SetAsCurrency(tot.vBC);
  par("ICMS").SetAsCurrency(tot.vICMS);
  par("TIPO").SetAsString(TipoNFe(n.Ide.finNFe));
  par("E_S").SetAsString("S");
  // The key is taken from the protocol, not from the invoice's ID, so the protocol must be loaded
  // before this runs. It is also the value MATCHING compares.
  par("CHAVE").SetAsString(proc.chNFe);
  par("MENSAGEM").SetAsString(proc.xMotivo + " - " + sufixo);
  par("PROTOCOLO").SetAsString(proc.nProt);
  par("RECIBO").SetAsString(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", proc.dhRecbto));
  par("STATUS").SetAsString(StatusNFe(proc.xMotivo));
  par("IMP").SetAsCurrency(tot.vII);
  par("COFINS_ST").SetAsCurrency(n.Total.retTrib.vRetCOFINS);
  par("PIS_ST").SetAsCurrency(n.Total.retTrib.vRetPIS);
  par("ISSQN").SetAsCurrency(n.Total.ISSQNtot.vISS);
  par("COFINS").SetAsCurrency(tot.vCOFINS);
  par("PIS").SetAsCurrency(tot.vPIS);
  par("PESSOA_F_J").SetAsString(n.Dest.CNPJCPF.size() < 14 ? "F" : "J");
  par("UF_DESTINO").SetAsString(n.Dest.EnderDest.UF);
  // CNPJ and CPF both receive the same document; PESSOA_F_J tells which kind it is, by its length.
  par("CNPJ").SetAsString(n.Dest.CNPJCPF);
  par("CPF").SetAsString(n.Dest.CNPJCPF);
  // The first item's CFOP stands for the whole invoice, so the list must hold at least one item.
  par("CFOP").SetAsInteger(rtl::StrToInt(n.Det[0].Prod.CFOP));
  par("IE").SetAsString(n.Dest.IE);
  par("EMITENTE").SetAsString(emitente);
  par("TOTAL_MONOFASICO").SetAsCurrency(s.monofasico);
  // Without a volume the driver and vehicle stay blank and the weight is zero, which also keeps
  // Vol[0] from being read on an empty list. With several volumes only the first one's gross
  // weight is stored.
  const bool comVolume = n.Transp.Vol.Count() > 0;
  par("CPF_CNPJ_MOTORISTA").SetAsString(comVolume ? n.Transp.Transporta.CNPJCPF : "");
  par("VEICULO").SetAsString(comVolume ? n.Transp.veicTransp.placa : "");
  par("PESO_TOTAL").SetAsCurrency(comVolume ? n.Transp.Vol[0].pesoB : Currency());
  par("TOTAL_15405_PNEU").SetAsCurrency(s.pneu);
  par("TOTAL_15405_CAMARA").SetAsCurrency(s.camara);
  par("TOTAL_15405_PECAS").SetAsCurrency(s.pecas);
  // Relies on `grupos` and the column names sharing one order: i = 3 writes JBIKEFUF from
  // grupos[3].
  for (int i = 0; i < 8; ++i) par(kColunas[40 + i]).SetAsCurrency(s.grupos[i]);
  par("TOTAL606102").SetAsCurrency(s.total6102);
  par("TOTALBASE606102").SetAsCurrency(s.base6102);
  par("TOTALICMS606102").SetAsCurrency(s.icms6102);
  par("TOTAL_ORIGEM_1").SetAsCurrency(s.origem1);
}

}  // namespace

void SalvarNFe(const hostdb::TIBDatabase& banco, nfe::TVstNFe& componente, const TProgressoSalvar& progresso,
               const std::string& sufixo, const std::string& emitente, bool substituir,
               const std::function<void()>& consultar) {
  TConexaoPropria conexao(banco);
  // Connecting comes before the protocol query, so a database that cannot be reached fails before
  // the authority is asked.
  conexao.db.SetConnected(true);
  hostdb::TQuorIBQuery& q = conexao.q;

  nfe::TNFe& n = componente.NotasFiscais()[0].NFe();
  // `n` is a reference, so the protocol fields this call fills in are the ones bound below. The
  // callback must update the loaded invoice in place; rebuilding the list would leave `n`
  // dangling.
  if (consultar) consultar();
  // The look-ups of the sums end their own transactions: they come before the row's.
  const TSomas s = Somar(n, q, progresso);
  EmTransacao(conexao.tr, [&] {
    PrepararLinha(q, n, s, sufixo, emitente, substituir);
    q.ExecSQL();
  });
}

void GravarNFeAutorizada(const hostdb::TIBDatabase& banco, nfe::TVstNFe& componente, const std::string& sufixo,
                         const std::string& emitente, int pedido, const char* completar) {
  const nfe::TNFe& n = componente.NotasFiscais()[0].NFe();
  // The ID carries the letters "NFe" before the key, and keeping only the digits leaves the
  // 44-digit key for the message.
  const std::string fato = "A NF-e " + rtl::IntToStr(n.Ide.nNF) + " (chave " + rtl::KeepDigits(n.infNFe.ID) +
                           ") foi autorizada";
  TConexaoPropria conexao(banco);
  // The steps capture locals and parameters by reference, so they have to run before this function
  // returns.
  std::vector<TPassoGravacao> passos;
  // The look-ups of the sums end their own transaction: the writes that
  // follow share the next one.
  passos.push_back({"a linha da NF-e", [&](hostdb::TQuorIBQuery& q) {
                      const TSomas s = Somar(n, q, {});
                      // Replacing is fixed here, so a repeat after a partial write overwrites the
                      // row already stored instead of adding a second one.
                      PrepararLinha(q, n, s, sufixo, emitente, true);
                      q.ExecSQL();
                    }});
  passos.push_back({"o último número do emitente", [&](hostdb::TQuorIBQuery& q) {
                      q.SetSQL({"UPDATE EMITENTE_NFE SET NUMERO_NFE = :xNUMERO", "WHERE RAZAO =:xRAZAO"});
                      q.ParamByName("xNUMERO").SetAsInteger(n.Ide.nNF);
                      q.ParamByName("xRAZAO").SetAsString(emitente);
                      q.ExecSQL();
                    }});
  // An order number of 0 means the invoice has no order to update, and the step is left out.
  if (pedido != 0)
    passos.push_back({"o número da NF-e no pedido " + rtl::IntToStr(pedido), [&](hostdb::TQuorIBQuery& q) {
                        q.SetSQL({"UPDATE PEDIDOS_MESTRE SET NUMERO_NFE = :xNUMERO", "WHERE PEDIDO =:xPEDIDO"});
                        q.ParamByName("xNUMERO").SetAsInteger(n.Ide.nNF);
                        q.ParamByName("xPEDIDO").SetAsInteger(pedido);
                        q.ExecSQL();
                      }});
  GravarPassos(conexao, fato, passos, completar);
}

int ProximoNumeroNFe(const hostdb::TIBDatabase& banco, const std::string& emitente) {
  const rtl::Variant ultimo = PrimeiroValor(
      banco, {"select numero_nfe as numero from emitente_nfe where razao = :xRazao"}, "xRazao", emitente);
  // A null value counts as 0, so the first number is 1; a stored 1001 gives 1002. Nothing is
  // reserved by this read: the counter moves when GravarNFeAutorizada stores the number.
  return (ultimo.IsNull() ? 0 : ultimo.AsInteger()) + 1;
}


}  // namespace plugin
