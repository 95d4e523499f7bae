/*
 * Stores the first manifest of a component as one row of the host table and derives its status
 * word from a reason text. The optional protocol query comes first, then the manifest is read, and
 * the optional delete and the insert share one transaction on a separate connection.
 */
#include "plugin/manifest/salvar_mdfe.h"

#include "mdfe/manifestos.h"
#include "mdfe/vst_mdfe.h"
#include "mdfe/web_services_mdfe.h"
#include "plugin/conexao_propria.h"
#include "rtl/text.h"

namespace plugin {

std::string StatusMDFe(std::string_view xMotivo) {
  const std::string motivo = rtl::LowerCase(xMotivo);
  auto contem = [&](const char* parte) { return motivo.find(parte) != std::string::npos; };
  std::string status = "OUTRO";
  // The tests are independent, so the last match wins: a text holding both "autorizado" and
  // "cancelamento" is first AUTORIZADO and ends as CANCELADO. Keep this order when adding a word.
  if (contem("autorizado")) status = "AUTORIZADO";
  if (contem("rejeicao")) status = "REJEITADO";
  if (contem("cancelamento")) status = "CANCELADO";
  if (contem("encerramento")) status = "ENCERRADO";
  return status;
}

void SalvarMDFe(const hostdb::TIBDatabase& banco, mdfe::TVstMDFe& componente, bool consultar, bool apagar) {
  TConexaoPropria conexao(banco);
  conexao.db.SetConnected(true);
  hostdb::TQuorIBQuery& q = conexao.q;

  // Runs before the transaction. Without it, the status stored below comes from whatever reason
  // text the component already holds.
  if (consultar) componente.Consultar();
  // The component must already hold at least one manifest; others in its list are not written.
  mdfe::Manifesto& manifesto = componente.Manifestos()[0];
  const mdfe::TMDFe& m = manifesto.MDFe();
  // The key of the row is the manifest's own (also for a file without its protocol).
  const std::string chave = manifesto.NumID();
  const auto& condutores = m.rodo.veicTracao.condutor;

  EmTransacao(conexao.tr, [&] {
    if (apagar) {
      q.SetSQL({"delete from mdfe where chave =:xchave"});
      q.ParamByName("xchave").SetAsString(chave);
      q.ExecSQL();
    }
    q.SetSQL({"INSERT INTO MDFE(NUMERO, DATA_EMISSAO, CHAVE, CPF_MOTORISTA, MOTORISTA, UF_DESCARREGAMENTO, TOTAL, "
              "PESO, CPF_CNPJ_EMITENTE, EMITENTE, STATUS, PROTOCOLO)",
              "VALUES(:xNUMERO, :xDATA_EMISSAO, :xCHAVE, :xCPF_MOTORISTA, :xMOTORISTA, :xUF_DESCARREGAMENTO, "
              ":xTOTAL, :xPESO, :xCPF_CNPJ_EMITENTE, :xEMITENTE, :xSTATUS, :xPROTOCOLO)"});
    q.ParamByName("xNUMERO").SetAsInteger(m.Ide.nMDF);
    q.ParamByName("xDATA_EMISSAO").SetAsDateTime(m.Ide.dhEmi);
    q.ParamByName("xCHAVE").SetAsString(chave);
    // Only the first driver is stored; a manifest without drivers gets empty strings in both
    // driver columns.
    q.ParamByName("xCPF_MOTORISTA").SetAsString(condutores.Count() > 0 ? condutores[0].CPF : std::string());
    q.ParamByName("xMOTORISTA").SetAsString(condutores.Count() > 0 ? condutores[0].xNome : std::string());
    q.ParamByName("xUF_DESCARREGAMENTO").SetAsString(m.Ide.UFFim);
    q.ParamByName("xTOTAL").SetAsFloat(m.tot.vCarga.ToDouble());
    q.ParamByName("xPESO").SetAsFloat(m.tot.qCarga.ToDouble());
    q.ParamByName("xCPF_CNPJ_EMITENTE").SetAsString(m.emit.CNPJCPF);
    q.ParamByName("xEMITENTE").SetAsString(m.emit.xNome);
    q.ParamByName("xSTATUS").SetAsString(StatusMDFe(componente.WebServices().Consulta.xMotivo));
    q.ParamByName("xPROTOCOLO").SetAsString(m.procMDFe.nProt);
    q.ExecSQL();
  });
}

}  // namespace plugin
