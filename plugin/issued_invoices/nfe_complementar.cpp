/*
 * Issues a complementary invoice for the selected one. The original's XML file is loaded into the
 * shared NF-e component, the needed values are copied out, and the list is emptied so that the
 * same component can issue the new note. The sale that GerarNFe expects is made up in memory: an
 * order and a single item, in data sets shaped like the real queries but never written back to
 * them. The user confirms the number, then the note is sent and, if authorised, recorded before
 * the component is cleared again.
 */
#include "plugin/issued_invoices/nfe_complementar.h"

#include <stdexcept>
#include <string>

#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/invoice/gerar_nfe.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/services/gravacao_incompleta.h"
#include "plugin/services/impressoras.h"
#include "plugin/services/salvar_nfe.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/prompter.h"
#include "plugin/shell/retencao_entrada.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

// Copies values out and keeps no reference to the note, so the caller may clear the list
// afterwards. The first volume and the first item are read by index, which is why a note lacking
// either is refused at the start.
TDadosNFeComp LerDadosNFeComp(const nfe::TNFe& n) {
  if (n.Transp.Vol.Count() == 0 || n.Det.Count() == 0)
    throw std::runtime_error("A NF-e " + rtl::KeepDigits(n.infNFe.ID) +
                             " não tem volume ou item: a nota complementar não pode ser gerada.");
  TDadosNFeComp d;
  d.nome = n.Dest.xNome;
  d.cnpjCpf = n.Dest.CNPJCPF;
  d.ie = n.Dest.IE;
  const nfe::TenderDest& e = n.Dest.EnderDest;
  d.fone = e.fone;
  d.cep = e.CEP;
  d.uf = e.UF;
  d.municipio = e.xMun;
  d.logradouro = e.xLgr;
  d.bairro = e.xBairro;
  d.codigoMunicipio = e.cMun;
  d.complemento = e.xCpl;
  d.numero = e.nro;
  d.transportador = n.Transp.Transporta.xNome;
  d.placa = n.Transp.veicTransp.placa;
  d.ufPlaca = n.Transp.veicTransp.UF;
  d.cnpjCpfTransportador = n.Transp.Transporta.CNPJCPF;
  // Further volumes of the original are not carried over: kind, brand, numbering and quantity come
  // from the first.
  const nfe::TVolCollectionItem& v = n.Transp.Vol[0];
  d.especie = v.esp;
  d.marca = v.marca;
  d.numeracao = v.nVol;
  // Reduced to two choices: 1 when the recipient pays the freight, 0 for the other modes. The
  // value later serves as indiceTransporte.
  d.modalidadeFrete = n.Transp.modFrete == nfe::mfContaDestinatario ? 1 : 0;
  d.quantidadeVolumes = v.qVol;
  d.ncm = n.Det[0].Prod.NCM;
  return d;
}

namespace {

// An empty writable data set with the columns of `q`. A query that was never
// opened gives them from its statement run with every parameter Null, which
// returns no row.
std::unique_ptr<rtl::TClientDataSet> ComCamposDe(hostdb::TQuorIBQuery& q) {
  auto ds = std::make_unique<rtl::TClientDataSet>();
  const rtl::TFieldDefs* defs = &q.FieldDefs();
  // Declared outside the if because defs may point into vazia until the loop below has copied the
  // columns. The query is declared after the transaction and so is destroyed before it.
  hostdb::TQuorIBTransaction tr;
  hostdb::TQuorIBQuery vazia;
  if (defs->Count() == 0) {
    tr.SetDefaultDatabase(q.Database);
    vazia.Database = q.Database;
    vazia.Transaction = &tr;
    vazia.SetSQL(q.SQL());
    vazia.Open();
    defs = &vazia.FieldDefs();
  }
  // The columns have to be defined before CreateDataSet, which builds the empty set from them.
  for (const rtl::TFieldDef& d : defs->Items()) ds->FieldDefs().Add(d.Name, d.DataType, d.Size);
  ds->CreateDataSet();
  return ds;
}

void Definir(rtl::TClientDataSet& ds, const char* campo, const rtl::Variant& valor) {
  ds.FieldByName(campo).SetValue(valor);
}

}  // namespace

void EmitirNFeComplementar(TPaginaNFeEmitidas& pagina, hostdb::TQuorIBQuery& pedidos, hostdb::TQuorIBQuery& itensPedido) {
  // The component is configured before its first use below, where it locates the original's file.
  const TServicosJanela& w = pagina.Janela;
  w.ConfigurarNFe(*w.NfeConsulta);
  // An order that is not released ends the command here, before a file is loaded or a number is
  // asked for.
  if (!LiberadoPeloWMS(*w.AIBZendro, pedidos)) return;
  nfe::TVstNFe& componente = *w.NfeConsulta;
  hostdb::TQuorIBQuery& nota = *pagina.Qry_NFe;
  // With no open query or no row the key stays empty, no file is looked for, and the user gets the
  // same notice as for a missing file.
  const bool temNota = nota.Active() && !nota.IsEmpty();
  const std::string chave = temNota ? nota.FieldByName("CHAVE").AsString() : std::string();
  const std::string numeroNota = temNota ? nota.FieldByName("NUMERO").AsString() : std::string();
  const rtl::Currency total = temNota ? nota.FieldByName("TOTAL_NFE").AsCurrency() : rtl::Currency();
  const std::string arquivo = chave.empty() ? std::string() : componente.LocalizarArquivoNFe(chave);
  if (arquivo.empty()) {
    MostrarInformacao("Arquivo não encontrado");
    return;
  }
  componente.NotasFiscais().Clear();
  TDadosNFeComp dados;
  try {
    if (!componente.NotasFiscais().LoadFromFile(arquivo) || componente.NotasFiscais().Count() == 0)
      throw std::runtime_error("O arquivo " + arquivo + " não contém uma NF-e.");
    dados = LerDadosNFeComp(componente.NotasFiscais()[0].NFe());
  } catch (...) {
    componente.NotasFiscais().Clear();
    throw;
  }
  // Emptied so that the original is not still in the list when GerarNFe works with the same
  // component.
  componente.NotasFiscais().Clear();

  std::unique_ptr<rtl::TClientDataSet> pedido = ComCamposDe(pedidos);
  std::unique_ptr<rtl::TClientDataSet> itens = ComCamposDe(itensPedido);
  rtl::TClientDataSet& p = *pedido;
  // The made-up order has no counterpart in the database: its codes are zero, and the customer's
  // data come from the original's recipient and not from the customer table.
  p.Append();
  Definir(p, "DATA", rtl::Variant::FromDateTime(rtl::Date()));
  for (const char* c : {"PEDIDO", "COD_VENDEDOR", "COD_CLIENTE", "NUMERO_NFE"}) Definir(p, c, rtl::Variant(0));
  Definir(p, "ORDEM_ENTREGA", rtl::Variant(""));
  Definir(p, "NOME", rtl::Variant(""));
  Definir(p, "TOTAL", rtl::Variant(rtl::Currency()));
  Definir(p, "NOME_RAZAO", rtl::Variant(dados.nome));
  Definir(p, "CPF_CNPJ", rtl::Variant(dados.cnpjCpf));
  Definir(p, "RG_IE", rtl::Variant(dados.ie));
  Definir(p, "TELEFONE_COMERCIAL", rtl::Variant(dados.fone));
  Definir(p, "UF", rtl::Variant(dados.uf));
  Definir(p, "CIDADE", rtl::Variant(dados.municipio));
  Definir(p, "ENDERECO", rtl::Variant(dados.logradouro));
  Definir(p, "BAIRRO", rtl::Variant(dados.bairro));
  Definir(p, "COMPLEMENTO", rtl::Variant(dados.complemento));
  Definir(p, "NUMERO", rtl::Variant(dados.numero));
  p.FieldByName("CEP").SetAsString(rtl::IntToStr(dados.cep));
  Definir(p, "COD_CIDADE", rtl::Variant(dados.codigoMunicipio));
  Definir(p, "FILIAL", rtl::Variant("NÃO"));
  p.Post();

  rtl::TClientDataSet& i = *itens;
  // One line stands for the whole complement: quantity 1 at the original's total. For a note of
  // 250,00 the unit value and the line total are both 250,00.
  i.Append();
  Definir(i, "CODIGO", rtl::Variant(1));
  Definir(i, "NOME", rtl::Variant("NOTA COMPLEMENTAR À NOTA FISCAL Nº " + numeroNota));
  for (const char* c : {"TIPO", "COR", "CST_IPI", "FILO", "EAN", "FABRICANTE"}) Definir(i, c, rtl::Variant(""));
  Definir(i, "QUANTIDADE", rtl::Variant(1));
  Definir(i, "VALOR_UNITARIO", rtl::Variant(total));
  Definir(i, "TOTAL", rtl::Variant(total));
  Definir(i, "SEQUENCIA", rtl::Variant(1));
  Definir(i, "CST_ICMS", rtl::Variant("90"));
  Definir(i, "CST_PIS", rtl::Variant("99"));
  Definir(i, "CST_COFINS", rtl::Variant("99"));
  for (const char* c : {"IPI", "PIS", "COFINS", "ICMS_ST", "CUSTO_FILIAL"}) Definir(i, c, rtl::Variant(rtl::Currency()));
  Definir(i, "ORIGEM_PRODUTO", rtl::Variant(0));
  Definir(i, "UNIDADE", rtl::Variant("UN"));
  // The NCM is that of the original's first item, so the other items' codes play no part in the
  // new note.
  Definir(i, "NCM", rtl::Variant(dados.ncm));
  Definir(i, "CFOP_DENTRO_UF", rtl::Variant(5403));
  Definir(i, "CFOP_FORA_UF", rtl::Variant(6403));
  Definir(i, "CAT", rtl::Variant(100));
  Definir(i, "ICMS_FUF_CNPJ", rtl::Variant(12));
  for (const char* c : {"ICMS_FUF_CPF", "ICMS_DUF_CNPJ", "ICMS_DUF_CPF"}) Definir(i, c, rtl::Variant(17));
  Definir(i, "CODIGO_REFERENCIA", rtl::Variant(1));
  i.Post();
  // Puts both sets on their only row before they are handed to GerarNFe.
  p.First();
  i.First();

  const std::string emitente = w.ChaveEmitente();
  std::string numeroTexto = rtl::IntToStr(ProximoNumeroNFe(*w.AIBZendro, emitente));
  // The proposed number may be changed by the user. Cancelling ends the command with nothing sent
  // or recorded; the data sets live in memory and vanish with the function.
  if (!InputQuery("NF-e", "Número:", numeroTexto)) return;

  TDadosGeracaoNFe d;
  d.notaFilial = false;
  d.fatorPreco = Estado().fatorPreco;
  d.emitente = emitente;
  d.naturezaOperacao = "NOTA COMPLEMENTAR";
  d.transportador = dados.transportador;
  d.placa = dados.placa;
  d.ufVeiculo = dados.ufPlaca;
  d.cpfCnpjTransportador = dados.cnpjCpfTransportador;
  d.especie = dados.especie;
  d.marca = dados.marca;
  d.numeracao = dados.numeracao;
  // Ties the new note to the original through its access key. The original's number appears in the
  // item name and in the additional information.
  d.chaveComplementada = chave;
  d.numero = rtl::StrToInt(numeroTexto);
  d.indiceTipo = 0;
  d.indiceFinalidade = 1;
  d.indiceTransporte = dados.modalidadeFrete;
  d.quantidadeVolumes = dados.quantidadeVolumes;
  d.informacoesAdicionais = {"NOTA FISCAL COMPLEMENTAR À NOTA FISCAL Nº " + numeroNota,
                             "NOTA EMITIDA EM CONFORMIDADE COM O ARTIGO 7º DECRETO 30.519/2011."};

  bool ok = false;
  std::string erroImpressao;
  {
    TRetencaoEntrada retencao(w.Janela);
    // Empties the component's list on each way out of the block, whether by its end, by the return
    // below or by an exception. Being declared last, it runs before the input retention ends.
    struct Limpar {
      nfe::TVstNFe& n;
      ~Limpar() { n.NotasFiscais().Clear(); }
    } limpar{componente};
    ok = GerarNFe(componente, p, i, *w.Qry_Emitentes, d);
    // Copied into a local so that the warning can be given after the block, when the list has been
    // cleared.
    erroImpressao = componente.ErroImpressao;
    if (ok) {
      // The row and the issuer's number together.
      try {
        // Must stay inside the block: the authorised note is still in the component here, and
        // limpar discards it at the end.
        GravarNFeAutorizada(*w.AIBZendro, componente, "Zendro.Net", emitente, 0, kCompletarComplementar);
      } catch (const EGravacaoIncompleta& e) {
        MostrarErro(e.Message());
        // The note is authorised but its record is incomplete, so the function ends without the
        // closing reminder.
        return;
      }
    }
  }
  if (!ok) {
    MostrarErro("Erro no envio da NF-e");
    return;
  }
  // A warning and not an error: by this point the note is authorised and recorded, and just its
  // printed copy is missing.
  if (!erroImpressao.empty()) MostrarAviso("A NF-e foi autorizada, mas o DANFE não foi impresso: " + erroImpressao);
  MostrarInformacao(
      "LEMBRETE: Se essa nf-e somada a outras fazem parte de um \n"
      "carregamento que deverá ser entregue pela Empresa. Emita o MDF-e");
}

}  // namespace plugin
