#pragma once
// The main window on the demo database with rows of NFE for the tests of the
// issued-invoice page's commands, and the NF-e component's output folder in
// the host folder.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <map>
#include <string>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/shell/form_principal.h"
#include "plugin_test_util.h"
#include "prompter_roteirizado.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace vst_test {

class ListaNFeTeste : public ::testing::Test {
protected:
  ListaNFeTeste() {
    w.ConectarBancos(bancos.Host(), "SYSDBA", "");
    w.CarregarEmitentes();
    w.NfeConsulta->Configuracoes().Arquivos().SetPathSalvar(Saida());
    w.PaginaNFe->DConsultaNFe1->setDate(QDate(2024, 3, 1));
    w.PaginaNFe->DConsultaNFe2->setDate(QDate(2024, 3, 31));
  }

  std::string Saida() const { return host / "docs/"; }

  // 44 digits of the invoice's number (the file names are found by them).
  static std::string Chave(int numero) {
    return "24240311222333000181550010" + rtl::FillLeftToWidth(std::to_string(numero), 9, '0') + "1" +
           rtl::FillLeftToWidth(std::to_string(numero), 8, '0');
  }

  // An NFE row of the selected issuer (or of `emitenteNotas` when set);
  // `extra` holds more columns as SQL literals.
  void Nota(int numero, const std::string& status, const std::string& pessoa, const std::string& cnpj,
            const std::string& uf, const std::string& total, std::map<std::string, std::string> extra = {},
            const std::string& data = "2024-03-05") {
    std::string colunas = "NUMERO, STATUS, PESSOA_F_J, CNPJ, UF_DESTINO, TOTAL_NFE, E_S, DATA_EMISSAO, EMITENTE, CHAVE";
    std::string valores = std::to_string(numero) + ", '" + status + "', '" + pessoa + "', '" + cnpj + "', '" + uf +
                          "', " + total + ", 'S', '" + data + "', :xEMITENTE, '" + Chave(numero) + "'";
    for (const auto& [c, v] : extra) {
      colunas += ", " + c;
      valores += ", " + v;
    }
    hostdb::TQuorIBTransaction tr;
    tr.SetDefaultDatabase(w.AIBZendro.get());
    hostdb::TQuorIBQuery ins;
    ins.Database = w.AIBZendro.get();
    ins.Transaction = &tr;
    tr.StartTransaction();
    ins.SetSQL({"INSERT INTO NFE (" + colunas + ") VALUES (" + valores + ")"});
    ins.ParamByName("xEMITENTE").SetAsString(emitenteNotas.empty() ? w.ChaveEmitente() : emitenteNotas);
    ins.ExecSQL();
    tr.Commit();
  }

  // The invoice's file under `pasta` of the output folder ("" or "NFe/").
  std::string Arquivo(int numero, const std::string& pasta, const std::string& texto = "") {
    std::filesystem::create_directories(Saida() + pasta);
    const std::string caminho = Saida() + pasta + Chave(numero) + "-nfe.xml";
    rtl::WriteFileBytes(caminho, texto.empty() ? "<nfeProc numero=\"" + std::to_string(numero) + "\"/>" : texto);
    return caminho;
  }

  void Listar() { w.PaginaNFe->Consultar1Click(); }

  std::string emitenteNotas;
  HostTemporario host;
  BancosDemo bancos{host};
  PrompterNoEscopo prompter;
  plugin::TFormPrincipal w{nullptr};
};

}  // namespace vst_test
