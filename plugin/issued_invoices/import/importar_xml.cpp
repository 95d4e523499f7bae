/*
 * Rebuilds invoice rows from XML files and lists the invoices whose file is not found. The menu
 * handlers end in ImportarXML, which takes each file through the same chain: load it into the
 * component's list, check issuer, key and protocol, check the signature, then save the row. All
 * these steps share the component's single list, where the current file's invoice is item 0, so
 * their order matters. A period import also notes the keys stored beforehand and, only after a run
 * without errors, deletes the rows that no file renewed. Every import ends by running the page's
 * query again.
 */
#include "plugin/issued_invoices/import/importar_xml.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QProgressBar>

#include <set>
#include <vector>

#include "dfe/backends/xml_lib.h"
#include "foundation/chave_acesso.h"
#include "foundation/codes/document_codes.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/vst_nfe_exception.h"
#include "plugin/configuration/configurar_componentes.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/issued_invoices/saltos_nfe.h"
#include "plugin/services/conexao_propria.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/localizar_arquivos.h"
#include "plugin/services/salvar_nfe.h"
#include "plugin/shell/controles.h"
#include "plugin/shell/prompter.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace plugin {

namespace {

constexpr const char* kMascaraNFe = "*-nfe.xml";

// The maximum is kept at 1 or more because Qt draws a bar whose range is 0 to 0 as a busy
// indicator; an empty folder thus shows a plain bar at 0.
void Mostrar(QProgressBar* barra, int maximo) {
  if (!barra) return;
  barra->setMaximum(std::max(1, maximo));
  barra->setValue(0);
  barra->show();
}

void Esconder(QProgressBar* barra) {
  if (!barra) return;
  barra->setValue(0);
  barra->hide();
}

// Without a bar the result is an empty function. Otherwise it holds the bare pointer, so the bar
// must outlive the save that reports to it.
TProgressoSalvar Progresso(QProgressBar* barra) {
  if (!barra) return {};
  return [barra](int posicao, int maximo) {
    barra->setMaximum(std::max(1, maximo));
    barra->setValue(posicao);
  };
}

std::string Digitos(int valor, int largura) { return rtl::FillLeftToWidth(rtl::IntToStr(valor), largura, '0'); }

// The first 43 digits of the key that the invoice's own fields make.
std::string CorpoDaChave(const nfe::TNFe& n) {
  int ano, mes, dia;
  rtl::DecodeDate(n.Ide.dEmi, ano, mes, dia);
  // The widths add up to 43 with a one-character emission type: 2+2+2+14+2+3+9+1+8. March 2024
  // gives "2403", series 1 gives "001" and number 1234 gives "000001234"; an 11-digit CPF gets
  // three zeros in front to fill the 14 places.
  return Digitos(n.Ide.cUF, 2) + Digitos(ano % 100, 2) + Digitos(mes, 2) +
         rtl::FillLeftToWidth(rtl::KeepDigits(n.Emit.CNPJCPF), 14, '0') + Digitos(n.Ide.modelo, 2) +
         Digitos(n.Ide.serie, 3) + Digitos(n.Ide.nNF, 9) + foundation::TipoEmissaoToStr(n.Ide.tpEmis) +
         Digitos(n.Ide.cNF, 8);
}

[[noreturn]] void Recusar(const std::string& motivo) { throw nfe::EVstNFeException(motivo); }

// The link is set in both directions, as the printer and the component each hold a reference to
// the other.
void VincularDANFE(nfe::TVstNFe& componente) {
  nfe::TVstNFeDANFEFR& danfe = ImpressoraDANFE();
  danfe.SetVstNFe(&componente);
  componente.SetDANFE(&danfe);
}

// Reads the issuer's CNPJ, and the page's list runs again after the import.
std::string CnpjEmitente(TPaginaNFeEmitidas& p) { return rtl::KeepDigits(Coluna(p.Janela.LerEmitente(), "CNPJ")); }

// What stays the same for every file of one import. It refers to the page and the bars without
// owning them, so it must not outlive the ImportarXML call that creates it.
struct TImportacao {
  TPaginaNFeEmitidas& p;
  const TBarrasImportacao& barras;
  std::string origem;
  std::function<void()> consultar;
  std::string cnpj;
  std::string razao;

  void Gravar(bool substituir) {
    // An empty `consultar` means that the user did not ask for a query to the authority.
    SalvarNFe(*p.Janela.AIBZendro, *p.Janela.NfeConsulta, Progresso(barras.itens), origem, razao, substituir, consultar);
  }
};

// The invoice files of the output folder: the component's locator decides
// which of two files of one name is read (its "NFe" folder first).
std::vector<std::string> ArquivosDaSaida(nfe::TVstNFe& componente) {
  const std::string pasta = rtl::IncludeTrailingPathDelimiter(componente.Configuracoes().Arquivos().PathSalvar());
  std::set<std::string> vistos;
  std::vector<std::string> nomes;
  // Names are compared in lower case, so "A-nfe.xml" in "NFe/" and "a-nfe.xml" in the folder above
  // count once, under the spelling met first.
  for (const std::string& p : {pasta + "NFe/", pasta})
    for (const std::string& nome : rtl::ListFiles(p, kMascaraNFe))
      if (vistos.insert(rtl::LowerCase(nome)).second) nomes.push_back(nome);
  std::sort(nomes.begin(), nomes.end(), [](const std::string& a, const std::string& b) {
    return rtl::CompareText(a, b) < 0;
  });
  std::vector<std::string> arquivos;
  for (const std::string& nome : nomes) {
    // Only the name is carried over from the listing; the path comes from the locator, and a name
    // it does not find is dropped.
    const std::string achado = LocalizarArquivoSaida(componente, "NFe", nome);
    if (!achado.empty()) arquivos.push_back(achado);
  }
  return arquivos;
}

// The keys stored for the issuer with an emission date from d1 to d2, both days included. It must
// run before the import, as RemoverSemArquivo takes this list as the state to compare with.
std::vector<std::string> ChavesDoPeriodo(hostdb::TIBDatabase& banco, rtl::TDateTime d1, rtl::TDateTime d2,
                                         const std::string& razao) {
  hostdb::TQuorIBTransaction tr;
  tr.SetDefaultDatabase(&banco);
  hostdb::TQuorIBQuery q;
  q.Database = &banco;
  q.Transaction = &tr;
  q.SetSQL({"select chave from nfe where (data_emissao between :xdata1 and :xdata2) and (emitente =:xemitente)"});
  q.ParamByName("xdata1").SetAsDate(d1);
  q.ParamByName("xdata2").SetAsDate(d2);
  q.ParamByName("xemitente").SetAsString(razao);
  q.Open();
  std::vector<std::string> chaves;
  for (q.First(); !q.Eof(); q.Next()) chaves.push_back(q.Fields(0).AsString());
  q.Close();
  // Reading may have opened a transaction; it is closed here so that none stays open during the
  // import.
  if (tr.InTransaction()) tr.Commit();
  return chaves;
}

// After every file of the period was written: the period's rows that no file
// wrote again go, in one transaction.
void RemoverSemArquivo(hostdb::TIBDatabase& banco, rtl::TDateTime d1, rtl::TDateTime d2, const std::string& razao,
                       const std::vector<std::string>& antes, const std::set<std::string>& importadas) {
  hostdb::TQuorIBTransaction tr;
  tr.SetDefaultDatabase(&banco);
  hostdb::TQuorIBQuery q;
  q.Database = &banco;
  q.Transaction = &tr;
  // Both deletes run in the same transaction. Rows without a key go first, since they can never be
  // matched to a file.
  EmTransacao(tr, [&] {
    q.SetSQL({"delete from nfe where (data_emissao between :xdata1 and :xdata2) and (emitente =:xemitente)",
              "and (chave is null or chave = '')"});
    q.ParamByName("xdata1").SetAsDate(d1);
    q.ParamByName("xdata2").SetAsDate(d2);
    q.ParamByName("xemitente").SetAsString(razao);
    q.ExecSQL();
    q.SetSQL({"delete from nfe where (chave =:xchave) and (data_emissao between :xdata1 and :xdata2) and "
              "(emitente =:xemitente)"});
    for (const std::string& chave : antes) {
      // With A, B and C stored before and A and C imported, only B is deleted. A keyed row that
      // appeared after the first reading is not in `antes` and is left alone.
      if (chave.empty() || importadas.count(chave)) continue;
      q.ParamByName("xchave").SetAsString(chave);
      q.ParamByName("xdata1").SetAsDate(d1);
      q.ParamByName("xdata2").SetAsDate(d2);
      q.ParamByName("xemitente").SetAsString(razao);
      q.ExecSQL();
    }
  });
}

void ErroArquivo(const rtl::Exception& e, const std::string& arquivo) {
  MostrarErro(std::string("Erro:") + e.Message() + "\n" + arquivo);
}

}  // namespace

void LerNFeImportada(nfe::TVstNFe& componente, const std::string& arquivo) {
  nfe::TNotasFiscais& notas = componente.NotasFiscais();
  // Cleared first, so that item 0 can only come from this file and a failed load leaves no earlier
  // invoice to be checked or saved by mistake.
  notas.Clear();
  dfe::xmllib::InicializarLibXml2();
  const dfe::xmllib::TLeituraXml leitura = dfe::xmllib::LerXml(rtl::ReadFileBytes(arquivo));
  // DOCTYPE is tested ahead of the other failures to give it a message of its own. The parse
  // serves as a gate only: its result is not kept, and LoadFromFile fills the list.
  if (leitura.Falha == dfe::xmllib::TFalhaLeitura::Doctype) Recusar("Arquivo XML com declaração DOCTYPE recusado");
  if (leitura.Falha != dfe::xmllib::TFalhaLeitura::Nenhuma)
    Recusar("Arquivo XML inválido" + (leitura.Detalhe.empty() ? std::string() : ": " + leitura.Detalhe));
  if (!notas.LoadFromFile(arquivo) || notas.Count() == 0) Recusar("O arquivo não contém NF-e");
}

void ConferirNFeImportada(const nfe::TNFe& n, const std::string& cnpjEmitente) {
  const std::string emitida = rtl::KeepDigits(n.Emit.CNPJCPF);
  if (emitida != rtl::KeepDigits(cnpjEmitente)) Recusar("NF-e de outro emitente (CNPJ " + emitida + ")");
  const std::string chave = rtl::KeepDigits(n.infNFe.ID);
  // The ID must be exactly "NFe" and 44 digits. ValidarChaveAcesso judges the key itself, while
  // the comparison of the first 43 digits ties it to the invoice's fields, so a valid key copied
  // from another invoice is refused.
  if (chave.size() != 44 || n.infNFe.ID != "NFe" + chave || !foundation::ValidarChaveAcesso(chave) ||
      chave.substr(0, 43) != CorpoDaChave(n))
    Recusar("Chave de acesso da NF-e inválida: " + n.infNFe.ID);
  if (n.procNFe.chNFe.empty()) Recusar("NF-e sem protocolo da autoridade: " + chave);
  if (n.procNFe.chNFe != chave) Recusar("O protocolo é de outra NF-e (" + n.procNFe.chNFe + ")");
}

void ConferirAssinaturaNFe(nfe::TVstNFe& componente) {
  // Needs a loaded list: item 0 is read without a check of the count.
  nfe::NotaFiscal& nota = componente.NotasFiscais()[0];
  const nfe::TNFe& n = nota.NFe();
  const std::string chave = rtl::KeepDigits(n.infNFe.ID);
  std::string erro;
  if (!componente.SSL().SSLXmlSignClass().ValidarAssinatura(nota.XMLOriginal(), erro, "infNFe"))
    Recusar("A assinatura da NF-e " + chave + " não confere: " + erro);
  // An empty digVal is refused explicitly, because it would equal an empty DigestValue and pass
  // the comparison.
  if (n.procNFe.digVal.empty() || n.procNFe.digVal != n.signature.DigestValue)
    Recusar("O protocolo da NF-e " + chave + " não é desta assinatura: o digVal \"" + n.procNFe.digVal +
            "\" difere do DigestValue \"" + n.signature.DigestValue + "\"");
}

void ImportarXML(TPaginaNFeEmitidas& p, const std::string& arquivo, bool porPasta, const TBarrasImportacao& barras) {
  nfe::TVstNFe& componente = *p.Janela.NfeConsulta;
  VincularDANFE(componente);
  TImportacao imp{p, barras, "Zendro.Net - Arquivo", {}, CnpjEmitente(p), p.Janela.ChaveEmitente()};
  // A refusal leaves the defaults in place: the file as origin and no query.
  if (!porPasta && Confirmar("Deseja consultar diretamente na Receita?")) {
    imp.origem = "Receita";
    imp.consultar = [&componente] { componente.Consultar(); };
  }
  TPaginaNFeEmitidas& pagina = p;

  // A single file is not held against the page's period, and no row is removed afterwards. An
  // error is shown, and the list is still refreshed below.
  if (!arquivo.empty()) {
    Mostrar(barras.itens, 0);
    try {
      LerNFeImportada(componente, arquivo);
      ConferirNFeImportada(componente.NotasFiscais()[0].NFe(), imp.cnpj);
      ConferirAssinaturaNFe(componente);
      imp.Gravar(true);
    } catch (const rtl::Exception& e) {
      ErroArquivo(e, arquivo);
    }
  } else {
    const rtl::TDateTime d1 = DataDe(p.DConsultaNFe1), d2 = DataDe(p.DConsultaNFe2);
    // Each file's row replaces the old one on its own; the rows of the period
    // that no file gives back go only once every file has been written.
    const std::vector<std::string> antes = ChavesDoPeriodo(*p.Janela.AIBZendro, d1, d2, imp.razao);
    Mostrar(barras.itens, 0);
    const std::vector<std::string> arquivos = ArquivosDaSaida(componente);
    Mostrar(barras.arquivos, static_cast<int>(arquivos.size()));
    std::set<std::string> importadas;
    bool completo = true;
    for (const std::string& a : arquivos) {
      try {
        LerNFeImportada(componente, a);
        const nfe::TNFe& n = componente.NotasFiscais()[0].NFe();
        // The time of day is cut off, so an invoice issued at 18:30 on the last day still counts
        // as inside the period.
        const rtl::TDateTime dia = rtl::DateOf(n.Ide.dEmi);
        // A file from outside the period is loaded, as its date is not known earlier, but it is
        // neither checked nor saved.
        if (dia >= d1 && dia <= d2) {
          ConferirNFeImportada(n, imp.cnpj);
          ConferirAssinaturaNFe(componente);
          imp.Gravar(true);
          // Noted only after the save succeeded. ConferirNFeImportada has made sure that chNFe is
          // the plain 44-digit key, the form compared with the stored keys.
          importadas.insert(n.procNFe.chNFe);
        }
      } catch (const rtl::Exception& e) {
        ErroArquivo(e, a);
        // The first error ends the run. Rows already saved remain, and the removal is skipped,
        // because the files not reached would look like missing ones.
        completo = false;
        break;
      }
      if (barras.arquivos) barras.arquivos->setValue(barras.arquivos->value() + 1);
    }
    if (completo) RemoverSemArquivo(*p.Janela.AIBZendro, d1, d2, imp.razao, antes, importadas);
  }

  pagina.Consultar1Click();
  Esconder(barras.arquivos);
  Esconder(barras.itens);
  if (!porPasta && pagina.Qry_NFe->Active()) MostrarSaltosNFe(*pagina.Qry_NFe);
  if (pagina.Qry_NFe->Active()) pagina.Qry_NFe->First();
}

void odos1Click(TPaginaNFeEmitidas& p, const TBarrasImportacao& barras) { ImportarXML(p, "", false, barras); }

void ArquivoXML1Click(TPaginaNFeEmitidas& p, const TBarrasImportacao& barras) {
  const TResposta r = Prompter().Perguntar(
      {TTipoPrompt::AbrirArquivo, "Selecione a NFE", "", p.Janela.NfeConsulta->Configuracoes().Arquivos().PathSalvar(),
       "Arquivos NFE (*-nfe.XML);;Arquivos XML (*.XML);;Todos os Arquivos (*.*)"});
  if (!r.aceito || r.valor.empty()) return;
  ImportarXML(p, r.valor, false, barras);
}

void Pasta1Click(TPaginaNFeEmitidas& p, const TBarrasImportacao& barras) {
  const TResposta r = Prompter().Perguntar({TTipoPrompt::EscolherPasta, "Selecione a Pasta", "", "/", ""});
  if (!r.aceito || r.valor.empty()) return;
  const std::string pasta = rtl::IncludeTrailingPathDelimiter(r.valor);
  // Each file is a full import with its own refresh of the list, so a refused file shows its
  // message and the next one still runs.
  for (const std::string& nome : rtl::ListFiles(pasta, kMascaraNFe)) ImportarXML(p, pasta + nome, true, barras);
}

void VerificarArquivos1Click(TPaginaNFeEmitidas& p, const TBarrasImportacao& barras) {
  hostdb::TQuorIBQuery& lista = *p.Qry_NFe;
  nfe::TVstNFe& componente = *p.Janela.NfeConsulta;
  rtl::TStringList faltando;
  if (lista.Active()) {
    Mostrar(barras.arquivos, lista.RecordCount());
    for (lista.First(); !lista.Eof(); lista.Next()) {
      if (barras.arquivos) barras.arquivos->setValue(barras.arquivos->value() + 1);
      const std::string chave = lista.FieldByName("CHAVE").AsString();
      if (LocalizarArquivoNFe(componente, chave).empty())
        faltando.Add(lista.FieldByName("NUMERO").AsString() + ":" + chave);
    }
    lista.First();
  }
  // The question comes even when nothing is missing; accepting a name then writes an empty file.
  const TResposta r = Prompter().Perguntar(
      {TTipoPrompt::SalvarArquivo, "Salvar", "", "",
       "Nota Fiscal Eletrônica (*-nfe.xml);;Arquivo XML (*.xml);;Arquivo de Texto (*.txt);;Todos os Arquivos (*)"});
  if (r.aceito && !r.valor.empty()) {
    std::string texto;
    for (int i = 0; i < faltando.Count(); ++i) texto += faltando[i] + "\r\n";
    rtl::WriteFileBytes(r.valor, texto);
  }
  Esconder(barras.arquivos);
}

}  // namespace plugin
