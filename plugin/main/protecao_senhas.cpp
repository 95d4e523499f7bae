/*
 * Replaces an issuer's plain passwords in three stages: the protected forms are collected first,
 * then stored together in one transaction, and only then copied into the row held in memory. The
 * second function runs the same work for callers that must not be interrupted and turns a failure
 * into a log record.
 */
#include "plugin/main/protecao_senhas.h"

#include <utility>
#include <vector>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "plugin/main/emitente.h"
#include "plugin/main/tratar_excecao.h"
#include "plugin/conexao_propria.h"

namespace plugin {

void ProtegerSenhasEmClaro(hostdb::TIBDatabase& banco, const std::string& razao, TLinhaEmitente& linha) {
  std::vector<std::pair<std::string, std::string>> protegidas;
  for (const char* coluna : {kColunaSenhaCertificado, kColunaSenhaProxy}) {
    const std::string valor = Coluna(linha, coluna);
    if (SenhaEmClaro(valor)) protegidas.emplace_back(coluna, ProtegerSenha(valor, coluna));
  }
  if (protegidas.empty()) return;

  hostdb::TQuorIBTransaction tr;
  tr.SetDefaultDatabase(&banco);
  hostdb::TQuorIBQuery q;
  q.Database = &banco;
  q.Transaction = &tr;
  EmTransacao(tr, [&] {
    for (const auto& [coluna, valor] : protegidas) {
      // The column comes from the fixed list above, never from the row.
      q.SetSQL({"UPDATE EMITENTE_NFE SET " + coluna + " = :xSENHA", "WHERE RAZAO =:xRAZAO"});
      q.ParamByName("xSENHA").SetAsString(valor);
      q.ParamByName("xRAZAO").SetAsString(razao);
      q.ExecSQL();
    }
  });
  // Reached only when the transaction ended without raising, so a failed update leaves `linha`
  // with its former values.
  for (auto& [coluna, valor] : protegidas) linha[coluna] = std::move(valor);
}

void ProtegerSenhasDaLinha(hostdb::TIBDatabase& banco, const std::string& razao, TLinhaEmitente& linha,
                           const std::string& modulo) noexcept {
  try {
    ProtegerSenhasEmClaro(banco, razao, linha);
  } catch (...) {
    // Describing or logging the error can itself throw, and an exception leaving a noexcept
    // function would end the process, hence the second silent catch.
    try {
      const TExcecao e = DescreverExcecao(std::current_exception());
      GravarLogErro(e.mensagem, e.classe, {}, modulo);
    } catch (...) {
    }
  }
}

}  // namespace plugin
