#include "plugin/services/salvar_mdfe.h"

#include "mdfe/manifestos.h"
#include "mdfe/vst_mdfe.h"
#include "mdfe/web_services_mdfe.h"
#include "plugin/services/conexao_propria.h"
#include "plugin/services/gravacao_incompleta.h"
#include "plugin/shell/tratar_excecao.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

namespace {

// The row of the first manifest with its status word, as one statement: with
// `substituir` the row of the same key is replaced by that same statement,
// so a refused write keeps the old row on both roads.
void GravarLinha(hostdb::TQuorIBQuery& q, mdfe::Manifesto& manifesto, const std::string& status, bool substituir) {
  const mdfe::TMDFe& m = manifesto.MDFe();
  const auto& condutores = m.rodo.veicTracao.condutor;
  q.SetSQL({std::string(substituir ? "UPDATE OR INSERT" : "INSERT") +
                " INTO MDFE(NUMERO, DATA_EMISSAO, CHAVE, CPF_MOTORISTA, MOTORISTA, UF_DESCARREGAMENTO, TOTAL, "
                "PESO, CPF_CNPJ_EMITENTE, EMITENTE, STATUS, PROTOCOLO)",
            "VALUES(:xNUMERO, :xDATA_EMISSAO, :xCHAVE, :xCPF_MOTORISTA, :xMOTORISTA, :xUF_DESCARREGAMENTO, "
            ":xTOTAL, :xPESO, :xCPF_CNPJ_EMITENTE, :xEMITENTE, :xSTATUS, :xPROTOCOLO)" +
                std::string(substituir ? " MATCHING (CHAVE)" : "")});
  q.ParamByName("xNUMERO").SetAsInteger(m.Ide.nMDF);
  q.ParamByName("xDATA_EMISSAO").SetAsDateTime(m.Ide.dhEmi);
  // The key of the row is the manifest's own (also for a file without its protocol).
  q.ParamByName("xCHAVE").SetAsString(manifesto.NumID());
  q.ParamByName("xCPF_MOTORISTA").SetAsString(condutores.Count() > 0 ? condutores[0].CPF : std::string());
  q.ParamByName("xMOTORISTA").SetAsString(condutores.Count() > 0 ? condutores[0].xNome : std::string());
  q.ParamByName("xUF_DESCARREGAMENTO").SetAsString(m.Ide.UFFim);
  q.ParamByName("xTOTAL").SetAsFloat(m.tot.vCarga.ToDouble());
  q.ParamByName("xPESO").SetAsFloat(m.tot.qCarga.ToDouble());
  q.ParamByName("xCPF_CNPJ_EMITENTE").SetAsString(m.emit.CNPJCPF);
  q.ParamByName("xEMITENTE").SetAsString(m.emit.xNome);
  q.ParamByName("xSTATUS").SetAsString(status);
  q.ParamByName("xPROTOCOLO").SetAsString(m.procMDFe.nProt);
  q.ExecSQL();
}

// The status word of the query just made; an answer that carried no status
// is no answer about the manifest.
std::string StatusConsultado(mdfe::TVstMDFe& componente, const std::string& chave) {
  const auto& consulta = componente.WebServices().Consulta;
  if (consulta.cStat <= 0)
    throw rtl::Exception("A consulta do MDF-e " + chave + " não trouxe a situação do documento" +
                         (consulta.Msg.empty() ? std::string(".") : ": " + consulta.Msg));
  return StatusMDFe(consulta.xMotivo);
}

}  // namespace

std::string StatusMDFe(std::string_view xMotivo) {
  const std::string motivo = rtl::LowerCase(xMotivo);
  auto contem = [&](const char* parte) { return motivo.find(parte) != std::string::npos; };
  std::string status = "OUTRO";
  if (contem("autorizado")) status = "AUTORIZADO";
  if (contem("rejeicao")) status = "REJEITADO";
  if (contem("cancelamento")) status = "CANCELADO";
  if (contem("encerramento")) status = "ENCERRADO";
  return status;
}

void SalvarMDFe(const hostdb::TIBDatabase& banco, mdfe::TVstMDFe& componente, bool consultar, bool apagar) {
  TConexaoPropria conexao(banco);
  conexao.db.SetConnected(true);
  if (consultar) componente.Consultar();
  mdfe::Manifesto& manifesto = componente.Manifestos()[0];
  const std::string status = consultar ? StatusConsultado(componente, manifesto.NumID())
                                       : StatusMDFe(componente.WebServices().Consulta.xMotivo);
  EmTransacao(conexao.tr, [&] { GravarLinha(conexao.q, manifesto, status, apagar); });
}

void GravarMDFeAutorizado(const hostdb::TIBDatabase& banco, mdfe::TVstMDFe& componente, const std::string& razao,
                          bool numeroSoMaior) {
  mdfe::Manifesto& manifesto = componente.Manifestos()[0];
  const std::string chave = manifesto.NumID();
  const int numero = manifesto.MDFe().Ide.nMDF;
  const std::string fato = "O MDF-e " + rtl::IntToStr(numero) + " (chave " + chave + ") foi autorizado";
  // The authorisation is the authority's definite answer: a query that fails
  // afterwards leaves the row to the protocol in hand, never unwritten.
  std::string status;
  try {
    componente.Consultar();
    status = StatusConsultado(componente, chave);
  } catch (const std::exception& e) {
    status = StatusMDFe(manifesto.MDFe().procMDFe.xMotivo);
    GravarLogErro(fato + "; a consulta que se seguiu falhou e a linha foi gravada pelo protocolo da autorização: " +
                      e.what(),
                  "Exception", "", "");
  }
  TConexaoPropria conexao(banco);
  GravarPassos(conexao, fato,
               {{"a linha do MDF-e", [&](hostdb::TQuorIBQuery& q) { GravarLinha(q, manifesto, status, true); }},
                {"o último número de MDF-e do emitente",
                 [&](hostdb::TQuorIBQuery& q) {
                   q.SetSQL({"update emitente_nfe set numero_mdfe = :xNUMERO where razao = :xRAZAO" +
                             std::string(numeroSoMaior ? " and (numero_mdfe is null or numero_mdfe < :xNUMERO)" : "")});
                   q.ParamByName("xNUMERO").SetAsInteger(numero);
                   q.ParamByName("xRAZAO").SetAsString(razao);
                   q.ExecSQL();
                 }}},
               kCompletarEnvio);
}

}  // namespace plugin
