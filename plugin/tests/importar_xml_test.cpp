// The invoice XML import of the issued-invoice page and the missing-file
// check, on the demo database, with invoices authorised by the local authority.
#ifdef VST_AUTHORITY_EXE
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <filesystem>
#include <map>
#include <string>

#include "envio_nfe_test_util.h"
#include "nfe/model/tests/nfe_builder.h"
#include "plugin/issued_invoices/import/importar_xml.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/issued_invoices/saltos_nfe.h"
#include "plugin/shell/form_principal.h"
#include "prompter_roteirizado.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace {

using plugin::TTipoPrompt;
using rtl::EncodeDateTime;

// Each test first has real invoices authorised, so that signed files with genuine protocols lie in
// the output folder, then runs an import handler with scripted prompts and compares the rows of
// NFE with what the files should have produced.
class ImportarXMLTest : public vst_test::EnvioNFeTeste {
protected:
  ImportarXMLTest() {
    w.ConectarBancos(bancos_.Host(), "SYSDBA", "");
    w.CarregarEmitentes();
    // The entries read as centre, bar, company name, so the name is matched at the end of the
    // text. The search needs the list that CarregarEmitentes fills, hence the order of these
    // calls.
    w.CRazao->setCurrentIndex(w.CRazao->findText(QString::fromUtf8(vst_test::kRazaoRN), Qt::MatchEndsWith));
    w.ConfigurarNFe(*w.NfeConsulta);
    Configurar(*w.NfeConsulta, "SP");  // output folder host/docs, the authority's certificate
    w.PaginaNFe->DConsultaNFe1->setDate(QDate(2024, 3, 1));
    w.PaginaNFe->DConsultaNFe2->setDate(QDate(2024, 3, 31));
    w.PaginaNFe->CCliente->setChecked(false);  // the invoices' customer is not in the demo data
  }

  // An invoice of the issuer (the test certificate's CNPJ) authorised by the
  // authority; its key. The component saved its file.
  std::string Autorizar(int numero, rtl::TDateTime emissao) {
    nfe::TNFe n = nfe::testing::NFeDoCertificado();
    n.Ide.nNF = numero;
    // The offset keeps the code at eight digits, the width it has inside the key: number 10 gives
    // 10000010.
    n.Ide.cNF = 10000000 + numero;
    n.Ide.dEmi = emissao;
    for (int i = 0; i < n.Det.Count(); ++i) n.Det[i].Prod.cProd = "107";
    // The key is composed of the issue month, the number and the code among others, so it is
    // rebuilt after they are set and before the invoice is copied into the component.
    nfe::testing::AtualizarChave(n);
    nfe::TVstNFe& c = *w.NfeConsulta;
    // The list is emptied before, so that the batch holds this one invoice, and again after
    // sending, so that nothing is left loaded when an import starts.
    c.NotasFiscais().Clear();
    c.NotasFiscais().Add().NFe() = n;
    EXPECT_TRUE(c.Enviar(numero, false));
    c.NotasFiscais().Clear();
    // The ID carries the prefix "NFe" before the key; keeping the digits leaves the 44 that the
    // CHAVE column and the messages use.
    return rtl::KeepDigits(n.infNFe.ID);
  }
  std::string Arquivo(const std::string& chave) {
    const std::string a = w.NfeConsulta->LocalizarArquivoNFe(chave);
    // The check is not fatal: a missing file is reported with its key and the empty path still
    // goes back to the caller.
    EXPECT_FALSE(a.empty()) << chave;
    return a;
  }

  // isql-fb needs the database file to itself.
  std::string Consulta(const std::string& sql) {
    w.AIBZendro->SetConnected(false);
    const std::string r = Isql(sql);
    w.AIBZendro->SetConnected(true);
    return r;
  }
  // Same disconnect and reconnect as Consulta, for a query of a single row, given back as column
  // name to value.
  std::map<std::string, std::string> LinhaNFe(const std::string& sql) {
    w.AIBZendro->SetConnected(false);
    auto r = Linha(sql);
    w.AIBZendro->SetConnected(true);
    return r;
  }
  // NUMERO STATUS per line, ordered by number, for the selected issuer.
  std::string Linhas() {
    std::string r;
    // Grouping by number and status makes duplicates visible: two equal rows of number 10 would
    // come out as "10 AUTORIZADA x2", while a single row has no suffix.
    for (const std::string& l :
         rtl::Split(Consulta("SET HEADING OFF;\nSELECT NUMERO, STATUS, COUNT(*) FROM NFE WHERE EMITENTE = '" +
                             std::string(vst_test::kRazaoRN) + "' GROUP BY NUMERO, STATUS ORDER BY NUMERO;\n"),
                    '\n')) {
      std::vector<std::string> campos;
      // isql pads its columns with runs of blanks, which the split turns into empty pieces; these
      // are dropped.
      for (const std::string& c : rtl::Split(l, ' '))
        if (!rtl::Trim(c).empty()) campos.push_back(rtl::Trim(c));
      // Blank lines of the output don't give three fields and are skipped. A status containing a
      // space would be skipped too, so the tests use one-word statuses.
      if (campos.size() == 3) r += campos[0] + " " + campos[1] + (campos[2] == "1" ? "" : " x" + campos[2]) + "\n";
    }
    return r;
  }

  // Puts in a row as an earlier run might have left it. The message 'antiga' marks it, so a test
  // can tell a rewritten row from an untouched one.
  void Inserir(int numero, const std::string& chave, const std::string& data, const std::string& status) {
    Executar({"INSERT INTO NFE (NUMERO, STATUS, E_S, DATA_EMISSAO, EMITENTE, CHAVE, MENSAGEM) VALUES (" +
              std::to_string(numero) + ", '" + status + "', 'S', '" + data + "', '" + vst_test::kRazaoRN + "', '" +
              chave + "', 'antiga')"});
  }

  plugin::TFormPrincipal w{nullptr};
  plugin::TBarrasImportacao barras;
};

// Drops a leading XML declaration so that the text can follow another prolog, since XML allows the
// declaration only at the very start. Text without one comes back unchanged.
std::string SemDeclaracao(std::string t) {
  if (t.starts_with("<?xml")) t.erase(0, t.find("?>") + 2);
  return t;
}

// Ten files go into the folder: a, b and c are to be written, h is to be passed over for its name,
// and the other six are to be refused with one message each, without stopping the files after
// them.
TEST_F(ImportarXMLTest, AFolderWritesTheGoodFilesAndReportsEachRefusal) {
  const std::string a = Autorizar(10, EncodeDateTime(2024, 3, 15, 10, 0, 0, 0));
  const std::string b = Autorizar(11, EncodeDateTime(2024, 3, 16, 10, 0, 0, 0));
  const std::string c = Autorizar(14, EncodeDateTime(2024, 3, 17, 10, 0, 0, 0));
  const std::string d = Autorizar(12, EncodeDateTime(2024, 3, 18, 10, 0, 0, 0));
  const std::string f = Autorizar(13, EncodeDateTime(2024, 3, 19, 10, 0, 0, 0));
  Inserir(10, a, "2024-03-15", "REJEITADA");  // replaced, not duplicated

  const std::string pasta = host_ / "lote/";
  std::filesystem::create_directories(pasta);
  const std::string textoA = rtl::ReadFileBytes(Arquivo(a));
  rtl::WriteFileBytes(pasta + "a-nfe.xml", textoA);
  // The mixed-case name shows that the file name filter ignores case: row 11 can come from this
  // file alone, as the other copies of b are refused.
  rtl::WriteFileBytes(pasta + "b-NFe.XML", rtl::ReadFileBytes(Arquivo(b)));
  std::string cancelada = rtl::ReadFileBytes(Arquivo(c));
  // The edits are confined to the text from the protocol on. The signature covers infNFe, which
  // comes before it, so the file still verifies and just its status changes from 100 to 101.
  const size_t prot = cancelada.find("<protNFe");
  ASSERT_NE(std::string::npos, prot);
  cancelada = cancelada.substr(0, prot) +
              rtl::StringReplace(rtl::StringReplace(cancelada.substr(prot), "<cStat>100</cStat>", "<cStat>101</cStat>"),
                              "Autorizado o uso da NF-e", "Cancelamento de NF-e homologado");
  rtl::WriteFileBytes(pasta + "c-nfe.xml", cancelada);
  // Changing the CNPJ also breaks the signed content, yet the expected message is the one about
  // the issuer, so that check has to come before the signature check.
  rtl::WriteFileBytes(pasta + "d-nfe.xml",
                      rtl::StringReplace(rtl::ReadFileBytes(Arquivo(d)), vst_test::kCNPJCertificado, "45678901000175"));
  // Half a file is not well-formed XML, so it fails in the reader before its content can be
  // judged.
  rtl::WriteFileBytes(pasta + "e-nfe.xml", textoA.substr(0, textoA.size() / 2));
  // Just the protocol's key is swapped for that of a. The invoice and its signature stay intact,
  // which leaves the mismatch between the two keys as the reason for refusal.
  rtl::WriteFileBytes(pasta + "f-nfe.xml",
                      rtl::StringReplace(rtl::ReadFileBytes(Arquivo(f)), "<chNFe>" + f + "</chNFe>", "<chNFe>" + a + "</chNFe>"));
  // The entity is declared but not used in the body, so the refusal rests on the DOCTYPE itself
  // and not on a failed expansion.
  rtl::WriteFileBytes(pasta + "g-nfe.xml", "<?xml version=\"1.0\"?><!DOCTYPE nfeProc [<!ENTITY e SYSTEM "
                                           "\"file:///etc/passwd\">]>" + SemDeclaracao(rtl::ReadFileBytes(Arquivo(b))));
  rtl::WriteFileBytes(pasta + "h.xml", rtl::ReadFileBytes(Arquivo(d)));  // not an invoice file name
  // An authorised file edited afterwards: its total, or its protocol's digest.
  const std::string textoB = rtl::ReadFileBytes(Arquivo(b));
  // Five is the length of "<vNF>", so the cut falls on the first digit of the total. The text
  // resumes at the next '<', the closing tag, and the file stays well formed with an altered
  // value.
  const size_t vNF = textoB.find("<vNF>") + 5;
  rtl::WriteFileBytes(pasta + "i-nfe.xml", textoB.substr(0, vNF) + "1.00" + textoB.substr(textoB.find('<', vNF)));
  std::string digest = textoB;
  const size_t dig = digest.find("<digVal>") + 8;
  // Picks a letter that differs from the present one, so the digest changes whatever it was. The
  // invoice's own signature still verifies; the protocol's digVal no longer agrees with it.
  digest[dig] = digest[dig] == 'A' ? 'B' : 'A';
  rtl::WriteFileBytes(pasta + "j-nfe.xml", digest);

  {
    vst_test::PrompterNoEscopo p;
    // The messages are scripted in file name order: d, e, f, g, i, j.
    p->Espera(TTipoPrompt::EscolherPasta, "Selecione a Pasta", {true, pasta});
    p->Espera(TTipoPrompt::Erro, "Erro:NF-e de outro emitente (CNPJ 45678901000175)\n" + pasta + "d-nfe.xml");
    // Just the start is fixed here, as the rest depends on the parser's text; the path is looked
    // for afterwards in what the prompter recorded.
    p->EsperaComeco(TTipoPrompt::Erro, "Erro:Arquivo XML inválido");
    p->Espera(TTipoPrompt::Erro, "Erro:O protocolo é de outra NF-e (" + a + ")\n" + pasta + "f-nfe.xml");
    p->Espera(TTipoPrompt::Erro, "Erro:Arquivo XML com declaração DOCTYPE recusado\n" + pasta + "g-nfe.xml");
    p->Espera(TTipoPrompt::Erro, "Erro:A assinatura da NF-e " + b +
                                     " não confere: DigestValue não confere. Conteúdo de \"infNFe\" foi alterado\n" +
                                     pasta + "i-nfe.xml");
    p->EsperaComeco(TTipoPrompt::Erro, "Erro:O protocolo da NF-e " + b + " não é desta assinatura: o digVal \"");
    plugin::Pasta1Click(*w.PaginaNFe, barras);
    EXPECT_NE(std::string::npos, p->vistos.back().texto.find(pasta + "j-nfe.xml"));
    // Entry 0 is the folder prompt and entry 1 the message about d, so entry 2 belongs to e.
    EXPECT_NE(std::string::npos, p->vistos[2].texto.find(pasta + "e-nfe.xml"));
  }
  // Number 10 without "x2" shows that its rejected row was replaced. Number 12 is missing, so
  // neither the refused d nor the unaltered copy in h was written, and 13 is missing because f was
  // refused.
  EXPECT_EQ("10 AUTORIZADA\n11 AUTORIZADA\n14 CANCELADA\n", Linhas());
  const auto linha = LinhaNFe("SELECT MENSAGEM, CHAVE FROM NFE WHERE NUMERO = 10");
  // The text is the protocol's reason followed by the origin; "Arquivo" marks a status taken from
  // the file, as opposed to "Receita" for one asked at the authority.
  EXPECT_EQ("Autorizado o uso da NF-e - Zendro.Net - Arquivo", linha.at("MENSAGEM"));
  EXPECT_EQ(a, linha.at("CHAVE"));
  EXPECT_EQ(3, w.PaginaNFe->Qry_NFe->RecordCount());  // the list ran again
  // A folder import takes the status from the files and sends the authority no query.
  EXPECT_TRUE(autoridade_.Pedidos("NFeConsultaProtocolo4").empty());
}

TEST_F(ImportarXMLTest, AllFilesOfThePeriodReplaceItsRowsAndGapsAreReported) {
  // Number 10 is issued at the first instant of the period and 20 in its last minute, so both ends
  // must be included. Number 21 is issued ten minutes into April and must stay out although its
  // file is in the same folder.
  const std::map<int, std::string> chaves = {
      {10, Autorizar(10, EncodeDateTime(2024, 3, 1, 0, 0, 0, 0))},
      {11, Autorizar(11, EncodeDateTime(2024, 3, 5, 8, 0, 0, 0))},
      {14, Autorizar(14, EncodeDateTime(2024, 3, 10, 8, 0, 0, 0))},
      {15, Autorizar(15, EncodeDateTime(2024, 3, 12, 8, 0, 0, 0))},
      {20, Autorizar(20, EncodeDateTime(2024, 3, 31, 23, 59, 0, 0))},
      {21, Autorizar(21, EncodeDateTime(2024, 4, 1, 0, 10, 0, 0))},
  };
  Inserir(99, "35240311222333000181550010000000991000000099", "2024-03-20", "AUTORIZADA");  // no file: goes
  Inserir(98, "35240211222333000181550010000000981000000098", "2024-02-20", "AUTORIZADA");  // another period: stays
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, "Deseja consultar diretamente na Receita?", {false, {}});
    // The rows left in March are 10, 11, 14, 15 and 20. Had 99 survived, the gap starting at 21
    // would be listed as well.
    p->Espera(TTipoPrompt::Erro, "Há um salto de notas: \n12\n16");
    plugin::odos1Click(*w.PaginaNFe, barras);
  }
  EXPECT_EQ("10 AUTORIZADA\n11 AUTORIZADA\n14 AUTORIZADA\n15 AUTORIZADA\n20 AUTORIZADA\n98 AUTORIZADA\n", Linhas());

  // A file the reader refuses stops the loop and the period keeps its rows.
  rtl::WriteFileBytes(host_ / "docs/000-nfe.xml", "<nfeProc><NFe>");
  // A marker: a rewrite of the period from the files would turn 15 back to AUTORIZADA.
  Executar({"UPDATE NFE SET STATUS = 'OUTRO' WHERE NUMERO = 15"});
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::Confirmacao, "Deseja consultar diretamente na Receita?", {false, {}});
    p->EsperaComeco(TTipoPrompt::Erro, "Erro:Arquivo XML inválido");
    // The gap check still runs after the refusal, on the rows that were kept.
    p->Espera(TTipoPrompt::Erro, "Há um salto de notas: \n12\n16");
    plugin::odos1Click(*w.PaginaNFe, barras);
  }
  EXPECT_EQ("10 AUTORIZADA\n11 AUTORIZADA\n14 AUTORIZADA\n15 OUTRO\n20 AUTORIZADA\n98 AUTORIZADA\n", Linhas());
  rtl::DeleteFile(host_ / "docs/000-nfe.xml");

  // The missing-file check lists exactly the listed invoices without a file.
  rtl::DeleteFile(Arquivo(chaves.at(11)));
  Inserir(30, "35240311222333000181550010000000301000000030", "2024-03-25", "AUTORIZADA");
  // Row 30 was inserted behind the page's back, so the list has to run again before the check,
  // which goes through the listed invoices.
  w.PaginaNFe->Consultar1Click();
  const std::string lista = host_ / "faltando.txt";
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::SalvarArquivo, "Salvar", {true, lista});
    plugin::VerificarArquivos1Click(*w.PaginaNFe, barras);
  }
  // One line per invoice, number and key, ended by CR LF. Number 98 has no file either, but its
  // February date keeps it out of the list.
  EXPECT_EQ("11:" + chaves.at(11) + "\r\n30:35240311222333000181550010000000301000000030\r\n",
            rtl::ReadFileBytes(lista));
}

// Answering yes to the question makes the import query the authority: one request for the one
// file, and a message ending in "Receita" in the rewritten row.
TEST_F(ImportarXMLTest, OneFileAskedAtTheAuthority) {
  const std::string a = Autorizar(40, EncodeDateTime(2024, 3, 15, 10, 0, 0, 0));
  Inserir(40, a, "2024-03-15", "REJEITADA");
  {
    vst_test::PrompterNoEscopo p;
    p->Espera(TTipoPrompt::AbrirArquivo, "Selecione a NFE", {true, Arquivo(a)});
    p->Espera(TTipoPrompt::Confirmacao, "Deseja consultar diretamente na Receita?", {true, {}});
    plugin::ArquivoXML1Click(*w.PaginaNFe, barras);
  }
  EXPECT_EQ(1u, autoridade_.Pedidos("NFeConsultaProtocolo4").size());
  EXPECT_EQ("40 AUTORIZADA\n", Linhas());
  const auto linha = LinhaNFe("SELECT MENSAGEM FROM NFE WHERE NUMERO = 40");
  EXPECT_TRUE(linha.at("MENSAGEM").ends_with(" - Receita")) << linha.at("MENSAGEM");
}

TEST(SaltosNFe, EachGapByItsFirstMissingNumber) {
  rtl::TClientDataSet lista;
  lista.FieldDefs().Add("NUMERO", rtl::ftInteger);
  lista.CreateDataSet();
  for (int n : {10, 11, 14, 15, 20}) {
    lista.Append();
    lista.FieldByName("NUMERO").SetAsInteger(n);
    lista.Post();
  }
  // Numbers 12 and 13 are reported as 12, and 16 to 19 as 16. Each number is preceded by a line
  // break, so the text can be joined straight to the heading of the message.
  EXPECT_EQ("\n12\n16", plugin::SaltosNFe(lista));
  // The last Post left the cursor on the fifth record; the function leaves it on the first.
  EXPECT_EQ(1, lista.RecNo());
  rtl::TClientDataSet vazia;
  vazia.FieldDefs().Add("NUMERO", rtl::ftInteger);
  vazia.CreateDataSet();
  // An empty list has no gaps and gives an empty text, not an error.
  EXPECT_EQ("", plugin::SaltosNFe(vazia));
}

}  // namespace
#endif
