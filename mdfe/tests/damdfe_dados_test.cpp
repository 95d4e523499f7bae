// The DAMDFE's report data sets: every data set and field of the templates'
// interface, in order, and their filling from the fixture manifests and
// from an event lot.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/chave_acesso.h"
#include "mdfe/damdfe/damdfe_class.h"
#include "mdfe/damdfe/damdfe_dados.h"
#include "mdfe/env_evento_mdfe.h"
#include "mdfe/mdfe_w.h"
#include "mdfe_fixtures.h"
#include "mdfe_test_util.h"
#include "rtl/text.h"

namespace mdfe {
namespace {

using Linhas = std::vector<std::pair<std::string, std::string>>;

// The table pairs a data set name with its field names joined by single blanks. Names are compared
// by index and fields as one whole string, so a field that is renamed, added, dropped or moved
// fails the test just as a missing data set does.
TEST(DAMDFeDados, EveryDataSetHasTheFieldsOfTheTemplatesInOrder) {
  const Linhas esperado = {
      {"Identificacao", "Id Chave Protocolo tpAmb tpEmit Modelo serie nMDF modal dhEmi tpEmis UFIni UFFim OBS qCTe "
                        "qCT qNFe qNF qMDFe qCarga dhIniViagem Lacres vCarga qrCodMDFe"},
      {"Emitente", "CNPJ IE xNome xFant xLgr Nro xCpl xBairro CMun xMun UF CEP Fone email site"},
      {"ModalAereo", "nac matr nVoo cAerEmb cAerDes dVoo"},
      {"ModalAqua", "CNPJAgeNav tpEmb cEmbar xEmbar nViag cPrtEmb cPrtDest"},
      {"Documentos", "Tipo Chave idUnidTransp idUnidCarga"},
      {"MunCarrega", "xMunCarrega"},
      {"ModalRodo", "RNTRC CIOT CNPJForn CNPJPg nCompra vValePed placa RNTRCProp RENAVAM xNome CPF infCIOT_CIOT "
                    "infCIOT_CNPJCPF codAgPorto"},
      {"Parametros", "Versao Imagem Sistema Usuario"},
      {"Percurso", "UFPer"},
      {"ModalFerrov", "xPref dhTrem xOri xDest qVag"},
      {"ModalFerrovVagoes", "serie nVag nSeq TU"},
      {"TermCarrega", "cTermCarreg xTermCarreg"},
      {"TermDescarrega", "cTermDescarreg xTermDescarreg"},
      {"EmbarcaComboio", "cEmbComb"},
      {"Eventos", "DescricaoTipoEvento Modelo Serie Numero MesAno Barras ChaveAcesso cOrgao tpAmb dhEvento TipoEvento "
                  "DescEvento nSeqEvento versaoEvento cStat xMotivo nProt dhRegEvento xJust xCondUso xCorrecao xNome "
                  "CPF nProtEvento dtEnc cUf cMun"},
      {"InfUnidCargaVazia", "idUnidCargaVazia tpUnidCargaVazia"},
      {"Seg", "infResp_respSeg infResp_respSegStr infResp_CNPJCPF infSeg_xSeg infSeg_CNPJ nApol nAver"},
      {"Contratantes", "CNPJCPF"},
      {"Peri", "Chave nONU xNomeAE xClaRisco grEmb qTotProd qVolTipo"},
  };
  TVstMDFeDAMDFeClass impressora;
  TDAMDFeDados dados(impressora);
  // The sizes must agree before the loop, because the loop indexes the returned names with the
  // size of the expected table.
  ASSERT_EQ(TDAMDFeDados::NomesDataSets().size(), esperado.size());
  for (size_t i = 0; i < esperado.size(); ++i) {
    EXPECT_EQ(TDAMDFeDados::NomesDataSets()[i], esperado[i].first);
    rtl::TClientDataSet* ds = dados.DataSet(esperado[i].first);
    // A name without a data set stops the test here, before the pointer is used to read the
    // fields.
    ASSERT_NE(ds, nullptr) << esperado[i].first;
    std::string campos;
    // The separator goes in front of each name except the first, so the fields nac and matr give
    // "nac matr" with no blank at either end.
    for (int f = 0; f < ds->FieldCount(); ++f) campos += (f ? " " : "") + ds->Fields(f).FieldName();
    EXPECT_EQ(campos, esperado[i].second) << esperado[i].first;
  }
}

class DAMDFeDadosTest : public ::testing::Test {
protected:
  // Takes the manifest by reference because the writer stores the Id in it, and the tests read
  // that Id from their own object afterwards. The data object is given the address, not a copy. A
  // further call replaces the rows of the manifest's data sets: after two fills Identificacao
  // still counts one row.
  void Preencher(TMDFe& m) {
    TMDFeW w(m);
    w.GerarXML();  // the Id and check digit, as a written manifest has them
    dados.MDFe = &m;
    dados.PreencherDadosMDFe();
  }
  // Reads from the record the data set currently stands on and doesn't move it, so for a data set
  // with several rows the caller has to position it first.
  std::string Campo(const char* ds, const char* f) { return dados.DataSet(ds)->FieldByName(f).AsString(); }
  // Inside the fixture this name hides the table type of the same name declared at the top of the
  // namespace.
  int Linhas(const char* ds) { return dados.DataSet(ds)->RecordCount(); }

  testing::FusoDosEstados fuso;
  TVstMDFeDAMDFeClass impressora;
  // Members are built in declaration order, and this one takes the printer in its initializer, so
  // it has to stay below impressora.
  TDAMDFeDados dados{impressora};
};

TEST_F(DAMDFeDadosTest, RoadManifestFillsItsBlocks) {
  TMDFe m = testing::MDFeRodoviario();
  // With the unit set to tonnes, the quantity reaches the data set in kilograms: 1.5 becomes 1500,
  // as checked below.
  m.tot.cUnid = foundation::uTON;
  m.tot.qCarga = rtl::Currency::Parse("1.5");
  // The apostrophe is there to be dropped: the issuer's city must come out as SANTANA DO
  // LIVRAMENTO.
  m.emit.enderEmit.xMun = "SANT'ANA DO LIVRAMENTO";
  // A four-digit number shows the padding to nine digits and the grouping by threes: 1234 becomes
  // 000.001.234.
  m.Ide.nMDF = 1234;
  Preencher(m);
  // Has to follow the fill, which is what writes the Id into the manifest. Keeping just the digits
  // removes the prefix in front of the key.
  const std::string chave = rtl::KeepDigits(m.infMDFe.Id);
  EXPECT_EQ(Campo("Identificacao", "Id"), chave);
  EXPECT_EQ(Campo("Identificacao", "Chave"), foundation::FormatarChaveAcesso(chave));
  EXPECT_EQ(Campo("Identificacao", "nMDF"), "000.001.234");
  EXPECT_EQ(Campo("Identificacao", "Protocolo"), "MDFe sem Autorização de Uso da SEFAZ");
  EXPECT_EQ(dados.DataSet("Identificacao")->FieldByName("qCarga").AsCurrency(), rtl::Currency::Parse("1500"));
  EXPECT_EQ(Campo("Parametros", "Versao"), "3.00");
  EXPECT_EQ(Campo("Emitente", "xMun"), "SANTANA DO LIVRAMENTO");
  EXPECT_EQ(Campo("Emitente", "CNPJ"), "11.222.333/0001-81");
  // The plates of the tractor and the two trailers share one field, separated by CR LF with none
  // after the last. The multi-line fields checked next differ: there each entry, the last
  // included, ends in CR LF.
  const std::string placa = Campo("ModalRodo", "placa");
  EXPECT_EQ(placa, "ABC1D23\r\nXYZ-1001\r\nXYZ-1002") << placa;  // the Mercosul tractor takes no hyphen
  // The two payers show the choice of mask: one is printed as a CNPJ, the other as a CPF, in the
  // same field.
  EXPECT_EQ(Campo("ModalRodo", "CNPJPg"), "11.222.333/0001-81\r\n529.982.247-25\r\n");
  EXPECT_EQ(Campo("ModalRodo", "xNome"), "JOSE DA SILVA\r\nMARIA SOUZA\r\n");
  // Toll values are text here, with a decimal comma and two places, so a whole amount of twelve
  // prints as 12,00.
  EXPECT_EQ(Campo("ModalRodo", "vValePed"), "85,40\r\n12,00\r\n");
  EXPECT_EQ(Linhas("Contratantes"), 2);
  EXPECT_EQ(Linhas("ModalAereo"), 0);

  // Layout 1.00: no insurance, contractors or dangerous goods.
  TMDFe antigo = testing::MDFeRodoviario();
  // The layout version is set before the fill because it decides which blocks get rows.
  antigo.infMDFe.versao = 1;
  Preencher(antigo);
  // Counts can't be negative, so a zero sum means that all three are empty. Contratantes had two
  // rows after the first fill, so this also shows that old rows are removed even when the new
  // manifest adds none.
  EXPECT_EQ(Linhas("Seg") + Linhas("Contratantes") + Linhas("Peri"), 0);
  EXPECT_EQ(Linhas("Identificacao"), 1);
}

TEST_F(DAMDFeDadosTest, WaterwayAgencyPrintsAsGivenOrNotAtAll) {
  TMDFe m = testing::MDFeAquaviario();
  Preencher(m);
  // With no agency given the field stays empty; a mask without digits must not appear.
  EXPECT_EQ(Campo("ModalAqua", "CNPJAgeNav"), "");
  m.aquav.CNPJAgeNav = testing::kCNPJOutro;
  Preencher(m);
  EXPECT_EQ(Campo("ModalAqua", "CNPJAgeNav"), "11.444.777/0001-61");
}

TEST_F(DAMDFeDadosTest, TransportAndCargoUnitsShareTheDocumentRows) {
  TMDFe m = testing::MDFeRodoviario();
  // The fixture's own cities go first, so that the rows counted below come from the single CT-e
  // built here.
  m.infDoc.infMunDescarga.Clear();
  auto& d = m.infDoc.infMunDescarga.Add();
  d.cMunDescarga = 3106200;
  d.xMunDescarga = "BELO HORIZONTE";
  auto& cte = d.infCTe.Add();
  cte.chCTe = testing::Chave(57, 1);
  // T1 carries two cargo units and T2, added below, carries none; the pair covers both ways in
  // which a transport unit can take up rows.
  auto& u1 = cte.infUnidTransp.Add();
  u1.idUnidTransp = "T1";
  u1.infUnidCarga.Add().idUnidCarga = "C1";
  u1.infUnidCarga.Add().idUnidCarga = "C2";
  cte.infUnidTransp.Add().idUnidTransp = "T2";
  Preencher(m);
  auto& ds = *dados.DataSet("Documentos");
  // The document, its first transport unit and that unit's first cargo unit share row one. C2
  // needs a second row and T2 a third, hence three rows and not one per unit.
  ASSERT_EQ(ds.RecordCount(), 3);
  std::vector<std::string> linhas;
  for (ds.First(); !ds.Eof(); ds.Next())
    linhas.push_back(ds.FieldByName("Tipo").AsString() + "|" + ds.FieldByName("idUnidTransp").AsString() + "|" +
                     ds.FieldByName("idUnidCarga").AsString());
  // A value is written just on the row where it starts: the type isn't repeated for C2 or T2, and
  // T1 isn't repeated beside C2. A blank cell therefore means that the value above still applies.
  EXPECT_EQ(linhas, (std::vector<std::string>{"CTe|T1|C1", "||C2", "|T2|"}));
}

TEST_F(DAMDFeDadosTest, ContingencyTextAndEvents) {
  TMDFe m = testing::MDFeRodoviario();
  // Set before the fill, because the emission type is one of the parts of the access key and also
  // selects the text of the protocol field.
  m.Ide.tpEmis = foundation::teContingencia;
  Preencher(m);
  EXPECT_EQ(Campo("Identificacao", "Protocolo"),
            "Impressão em contingência. Obrigatória a autorização em 168 horas após esta impressão (10/03/2025 "
            "08:30:00)");

  TEventoMDFe lote;
  // The reference points into the lot, so the assignments below change the lot's own item.
  TInfEvento& e = lote.Evento.Add().InfEvento;
  e.chMDFe = rtl::KeepDigits(m.infMDFe.Id);
  e.tpEvento = foundation::teEncerramento;
  e.tpAmb = foundation::taHomologacao;
  e.nSeqEvento = 1;
  e.detEvento.nProt = "935250000000045";
  e.detEvento.cMun = 3106200;
  lote.Evento[0].RetInfEvento.cStat = 135;
  dados.EventoMDFe = &lote;
  dados.PreencherEventosMDFe();
  EXPECT_EQ(Campo("Eventos", "DescricaoTipoEvento"), "ENCERRAMENTO");
  EXPECT_EQ(Campo("Eventos", "Modelo"), "58");
  // The month and year are cut from the key, where two state digits are followed by two for the
  // year and two for the month. A key that starts with 522503 gives 03/25.
  EXPECT_EQ(Campo("Eventos", "MesAno"), e.chMDFe.substr(4, 2) + "/" + e.chMDFe.substr(2, 2));
  EXPECT_EQ(Campo("Eventos", "tpAmb"), "HOMOLOGAÇÃO - SEM VALOR FISCAL");
  // The event fill also raises this flag from the event's tpAmb, next to the text it puts in the
  // row.
  EXPECT_TRUE(dados.Homologacao);
  EXPECT_EQ(Campo("Eventos", "nProtEvento"), "935250000000045");
  EXPECT_EQ(dados.DataSet("Eventos")->FieldByName("cStat").AsInteger(), 135);
  // A manifest fill leaves the events alone.
  Preencher(m);
  EXPECT_EQ(Linhas("Eventos"), 1);
}

// Every field of every data set gets a value from one of the fixture
// manifests or from an event lot of the three event kinds; only the two
// texts no MDF-e event carries stay empty.
TEST_F(DAMDFeDadosTest, EveryFieldIsFilledByTheFixturesAndTheEvents) {
  // Collects "dataset.field" names over all the fills. One fixture covers one modal, so no single
  // fill could be expected to reach the whole interface.
  std::set<std::string> preenchidos;
  // Must run after each fill and before the next, since the next fill replaces the manifest rows.
  const auto colher = [&] {
    for (const std::string& nome : TDAMDFeDados::NomesDataSets()) {
      rtl::TClientDataSet& ds = *dados.DataSet(nome);
      for (ds.First(); !ds.Eof(); ds.Next())
        for (int f = 0; f < ds.FieldCount(); ++f)
          if (!rtl::Trim(ds.Fields(f).AsString()).empty()) preenchidos.insert(nome + "." + ds.Fields(f).FieldName());
    }
  };
  // These three values belong to the printer and not to a manifest, so they are set before the
  // first fill.
  impressora.Site = "www.teste.com.br";
  impressora.Logo = "logo.png";
  impressora.Usuario = "OPERADOR";
  for (const auto& f : testing::Fixturas()) {
    TMDFe m = f.Criar();
    m.rodo.CIOT = "999888777666";  // the single CIOT of the older layout
    m.aquav.CNPJAgeNav = testing::kCNPJOutro;
    Preencher(m);
    colher();
  }
  TEventoMDFe lote;
  const std::string chave = testing::Chave(58, 7);
  // The three kinds get the same full set of details. The fields particular to one kind are thus
  // covered without a separate setup for it.
  for (auto tipo : {foundation::teEncerramento, foundation::teCancelamento, foundation::teInclusaoCondutor}) {
    auto& item = lote.Evento.Add();
    TInfEvento& e = item.InfEvento;
    e.chMDFe = chave;
    e.tpEvento = tipo;
    e.nSeqEvento = 1;
    e.versaoEvento = "3.00";
    e.dhEvento = rtl::EncodeDateTime(2025, 3, 12, 9, 0, 0);
    e.detEvento.nProt = "935250000000045";
    e.detEvento.dtEnc = rtl::EncodeDate(2025, 3, 12);
    e.detEvento.cUF = 31;
    e.detEvento.cMun = 3106200;
    e.detEvento.xJust = "JUSTIFICATIVA DO CANCELAMENTO";
    e.detEvento.xNome = "NOVO CONDUTOR";
    e.detEvento.CPF = testing::kCPFOutro;
    item.RetInfEvento.cStat = 135;
    item.RetInfEvento.xMotivo = "Evento registrado";
    item.RetInfEvento.nProt = "935250000000046";
    item.RetInfEvento.dhRegEvento = rtl::EncodeDateTime(2025, 3, 12, 9, 0, 5);
  }
  dados.EventoMDFe = &lote;
  dados.PreencherEventosMDFe();
  colher();
  // Built by walking the data sets and their fields in interface order, so the expected names
  // below must be listed in that order too.
  std::vector<std::string> vazios;
  for (const std::string& nome : TDAMDFeDados::NomesDataSets()) {
    rtl::TClientDataSet& ds = *dados.DataSet(nome);
    for (int f = 0; f < ds.FieldCount(); ++f)
      if (!preenchidos.count(nome + "." + ds.Fields(f).FieldName())) vazios.push_back(nome + "." + ds.Fields(f).FieldName());
  }
  EXPECT_EQ(vazios, (std::vector<std::string>{"Eventos.xCondUso", "Eventos.xCorrecao"}));
}

}  // namespace
}  // namespace mdfe
