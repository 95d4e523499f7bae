// The service-address look-up over the shipped NF-e and MDF-e tables and over
// small tables of the tests: "Usar" redirections, the version rules, the
// schema files that decide the final version, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dfe/vst_dfe.h"
#include "family_doubles.h"
#include "foundation/vst_dfe_exception.h"
#include "rtl/files.h"
#include "ssl_test_util.h"

namespace {

using foundation::EVstDFeException;
using foundation::taHomologacao;
using foundation::taProducao;
using foundation::TfisTipoAmbiente;

// The folders end in a slash because the tests append file names to them directly.
const std::string kSchemasNFe = std::string(VST_SCHEMAS_DIR) + "/ve400/";
const std::string kSchemasMDFe = std::string(VST_SCHEMAS_DIR) + "/";

// The 26 states and the Federal District. Authorities such as SVC-AN, SVC-RS and AN have sections
// too, but are not states and are tried by name in the tests.
const char* const kUFs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                            "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

struct Achado {
  std::string URL, Servico, SoapAction;
  double Versao = 0;
};

// BuscarServico takes the version by reference: the wanted one goes in and the one finally chosen
// comes out, so a.Versao is filled before the call. An exception passes through to the caller,
// which is what ErroDe relies on.
Achado Buscar(dfe::TVstDFe& c, const std::string& modelo, const std::string& uf, TfisTipoAmbiente amb,
              const std::string& servico, double versao) {
  Achado a;
  a.Versao = versao;
  c.BuscarServico(modelo, uf, amb, servico, a.Versao, a.URL, a.Servico, a.SoapAction);
  return a;
}

// Gives the message of the exception f raises, or an empty text when f ends normally. Any other
// exception type is not caught here and fails the test.
std::string ErroDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVstDFeException& e) {
    return e.Message();
  }
  return "";
}

class ServicosTest : public ::testing::Test {
protected:
  // No override table beside the "host executable".
  vst_test::TempDir host_;
  // Built from host_.Path(), so it must stay declared after host_: members are made in this order
  // and destroyed in reverse, which keeps the folder alive for as long as it is in use.
  vst_test::ScopedHostFolder hostFolder_{host_.Path()};
};

// ---------------------------------------------------------------------------
// The shipped tables

TEST_F(ServicosTest, EveryStateOfTheNFeTableReachesItsAuthoriser) {
  // Two models, 27 states, two environments and six services make 648 look-ups, so one missing
  // entry or broken redirection in the shipped table is caught.
  vst_test::TVstNFeTeste nfe;
  nfe.Configuracoes().Arquivos().SetPathSchemas(kSchemasNFe);
  struct Servico {
    const char* nome;
    double versao;
  };
  const Servico servicos[] = {{"NfeStatusServico", 4}, {"NFeAutorizacao", 4}, {"NFeRetAutorizacao", 4},
                              {"NfeConsultaProtocolo", 4}, {"NfeInutilizacao", 4}, {"RecepcaoEvento", 1}};
  for (const char* modelo : {"NFe", "NFCe"}) {
    for (const char* uf : kUFs) {
      for (TfisTipoAmbiente amb : {taProducao, taHomologacao}) {
        for (const Servico& s : servicos) {
          // Names the failing combination, which the expectations inside the loops could not tell
          // by themselves.
          SCOPED_TRACE(std::string(modelo) + " " + uf + " " + (amb == taProducao ? "P" : "H") + " " + s.nome);
          const Achado a = Buscar(nfe, modelo, uf, amb, s.nome, s.versao);
          EXPECT_TRUE(a.URL.starts_with("https://")) << a.URL;
          // The wanted version must come back unchanged. A fall to an older entry of the table, or
          // a schema folder that lacks this version, would show here as a lower number.
          EXPECT_DOUBLE_EQ(a.Versao, s.versao);
          // Namespace and action come from sections that a state's section names with WSDL and
          // SoapAction; for these services the look-up gives none.
          EXPECT_EQ(a.Servico, "");
          EXPECT_EQ(a.SoapAction, "");
        }
      }
    }
  }
}

TEST_F(ServicosTest, StatesUseTheirOwnSectionOrTheAuthoriserTheyAreRedirectedTo) {
  vst_test::TVstNFeTeste nfe;
  nfe.Configuracoes().Arquivos().SetPathSchemas(kSchemasNFe);
  struct Caso {
    const char* modelo;
    const char* uf;
    TfisTipoAmbiente amb;
    const char* servico;
    double versao;
    const char* url;
  };
  // SP and BA answer from hosts of their own. PB and MA show the redirection: their addresses are
  // those of the shared authorisers, and the caller still asks with the state's code. The cases
  // with version 0 ask for web pages, whose keys carry no version.
  const Caso casos[] = {
      {"NFe", "SP", taProducao, "NfeStatusServico", 4, "https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx"},
      {"NFe", "SP", taHomologacao, "NFeAutorizacao", 4,
       "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx"},
      {"NFe", "PB", taProducao, "NfeStatusServico", 4,
       "https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
      {"NFe", "BA", taHomologacao, "NfeConsultaProtocolo", 4,
       "https://hnfe.sefaz.ba.gov.br/webservices/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx"},
      {"NFe", "MA", taProducao, "NfeInutilizacao", 4,
       "https://www.sefazvirtual.fazenda.gov.br/NFeInutilizacao4/NFeInutilizacao4.asmx"},
      {"NFe", "SVC-AN", taProducao, "NFeAutorizacao", 4,
       "https://www.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx"},
      {"NFe", "SVC-RS", taHomologacao, "NfeStatusServico", 4,
       "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx"},
      {"NFe", "AN", taProducao, "NFeDistribuicaoDFe", 1.01,
       "https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx"},
      {"NFe", "AN", taHomologacao, "RecepcaoEvento", 1,
       "https://hom1.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"},
      {"NFe", "PB", taHomologacao, "NfeConsultaCadastro", 2,
       "https://cad-homologacao.svrs.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro4.asmx"},
      {"NFCe", "PB", taProducao, "NFeAutorizacao", 4,
       "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
      // The state's own pages win over the redirection of the section.
      {"NFCe", "PB", taProducao, "URL-QRCode", 0, "http://www.sefaz.pb.gov.br/nfce"},
      {"NFCe", "SP", taHomologacao, "URL-ConsultaNFCe", 0,
       "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.uf + " " + c.servico);
    const Achado a = Buscar(nfe, c.modelo, c.uf, c.amb, c.servico, c.versao);
    EXPECT_EQ(a.URL, c.url);
    // The versions 1.01 and 2 must come through as exactly as the round ones, since the caller
    // uses the returned value from then on.
    EXPECT_DOUBLE_EQ(a.Versao, c.versao);
  }
}

TEST_F(ServicosTest, ServiceThatTheAuthorityDoesNotPublishIsReportedWithItsSection) {
  vst_test::TVstNFeTeste nfe;
  nfe.Configuracoes().Arquivos().SetPathSchemas(kSchemasNFe);
  // A section is named by model, UF and environment letter, so AM in production gives "NFe_AM_P".
  // The section exists here and only the service is missing, which is a different error from the
  // missing section "NFe_XX_H" below.
  EXPECT_EQ(ErroDe([&] { Buscar(nfe, "NFe", "AM", taProducao, "NfeConsultaCadastro", 2); }),
            "URL para o serviço \"NfeConsultaCadastro\" não encontrada na sessão \"NFe_AM_P\" no "
            "arquivo \"VstNFeServicos\"");
  // Redirected: the last section of the chain is named.
  EXPECT_EQ(ErroDe([&] { Buscar(nfe, "NFe", "MA", taHomologacao, "NfeConsultaCadastro", 2); }),
            "URL para o serviço \"NfeConsultaCadastro\" não encontrada na sessão \"NFe_SVAN_H\" no "
            "arquivo \"VstNFeServicos\"");
  EXPECT_EQ(ErroDe([&] { Buscar(nfe, "NFe", "XX", taHomologacao, "NfeStatusServico", 4); }),
            "Sessão \"NFe_XX_H\", não encontrada no arquivo \"VstNFeServicos\"");
  // An empty model or UF has a message of its own, so the user is not told about an odd section
  // name such as "NFe__H".
  EXPECT_EQ(ErroDe([&] { Buscar(nfe, "", "SP", taHomologacao, "NfeStatusServico", 4); }),
            "ModeloDFe não pode ser vazio");
  EXPECT_EQ(ErroDe([&] { Buscar(nfe, "NFe", "", taHomologacao, "NfeStatusServico", 4); }),
            "UF não pode ser vazia");
}

TEST_F(ServicosTest, EveryStateOfTheMDFeTableReachesSVRS) {
  vst_test::TVstMDFeTeste mdfe;
  mdfe.Configuracoes().Arquivos().SetPathSchemas(kSchemasMDFe);
  struct Servico {
    const char* nome;
    double versao;
  };
  const Servico servicos[] = {{"MDFeRecepcao", 3},          {"MDFeRetRecepcao", 3}, {"RecepcaoEvento", 3},
                              {"MDFeConsultaProtocolo", 3}, {"MDFeStatusServico", 3}, {"MDFeConsNaoEnc", 3},
                              {"MDFeDistDFeInt", 1}};
  for (const char* uf : kUFs) {
    for (TfisTipoAmbiente amb : {taProducao, taHomologacao}) {
      for (const Servico& s : servicos) {
        SCOPED_TRACE(std::string(uf) + " " + s.nome);
        double versao = s.versao;
        std::string url;
        // This form returns only the address, but the version still goes in and out by reference.
        // That is why each round starts from a fresh copy of s.versao.
        mdfe.BuscarURLServico("MDFe", uf, amb, s.nome, versao, url);
        EXPECT_TRUE(url.starts_with(amb == taProducao ? "https://mdfe.svrs.rs.gov.br/ws/"
                                                      : "https://mdfe-homologacao.svrs.rs.gov.br/ws/"))
            << url;
        EXPECT_DOUBLE_EQ(versao, s.versao);
      }
    }
  }
  // URLDoServico takes the version as input only and returns the address, which suits callers that
  // do not need the version found.
  EXPECT_EQ(mdfe.URLDoServico("MDFe", "SP", taProducao, "MDFeStatusServico", 3),
            "https://mdfe.svrs.rs.gov.br/ws/MDFeStatusServico/MDFeStatusServico.asmx");
  // The MDF-e component names its own table in the errors.
  EXPECT_EQ(ErroDe([&] { mdfe.URLDoServico("MDFe", "EX", taProducao, "MDFeStatusServico", 3); }),
            "Sessão \"MDFe_EX_P\", não encontrada no arquivo \"VstMDFeServicos\"");
}

// ---------------------------------------------------------------------------
// The look-up rules, over tables of the tests

class TabelaTest : public ServicosTest {
protected:
  // Setting Params is not enough: look-ups read the loaded table, so it has to be loaded again
  // after each change of the text. ParamsChangesWaitForTheNextLoad below holds this rule.
  void Tabela(const std::string& texto) {
    rtl::TStringList l;
    l.SetText(texto);
    nfe_.Configuracoes().WebServices().SetParams(l);
    nfe_.CarregarTabelaServicos(false);
  }
  // The model is fixed to NFe and the environment to homologation, so a table's sections must be
  // named NFe_<UF>_H to be found.
  Achado Busca(const std::string& uf, const std::string& servico, double versao) {
    return Buscar(nfe_, "NFe", uf, taHomologacao, servico, versao);
  }
  // The test framework builds a new fixture for each test, so a table loaded in one test never
  // reaches the next.
  vst_test::TVstDFeSemSchema nfe_;
};

TEST_F(TabelaTest, VersionRules) {
  // AC has both a redirection and an entry of its own, to show which one wins. MA writes its
  // version as "2.0", so a search for the exact key NfeConsultaCadastro_2.00 misses it, and only a
  // comparison of the versions as numbers finds it.
  Tabela(
      "[NFe_AC_H]\r\nUsar=NFe_SVRS_H\r\nNfeConsultaCadastro_2.00=https://ac/cad\r\n"
      "[NFe_SVRS_H]\r\nNfeStatusServico_4.00=https://svrs/sta4\r\nNfeStatusServico_3.10=https://svrs/sta3\r\n"
      "NfeConsultaCadastro_2.00=https://svrs/cad\r\n"
      "NfeRecepcao_3.10=https://svrs/rec3\r\nNfeRecepcao_2.00=https://svrs/rec2\r\n"
      "[NFe_MA_H]\r\nNfeConsultaCadastro_2.0=https://ma/cad\r\nURL-QRCode=http://ma/qr\r\n"
      "URL-QRCode_4.00=http://ma/qr4\r\n");
  struct Caso {
    const char* uf;
    const char* servico;
    double desejada;
    const char* url;
    double versao;
  };
  // For NfeRecepcao the redirected section offers 3.10 and 2.00. Wanting 4 takes 3.10 and returns
  // 3.1; wanting 3 rules out 3.10 and takes 2.00. With version 0 the bare URL-QRCode is used and
  // URL-QRCode_4.00 is left alone.
  const Caso casos[] = {
      {"AC", "NfeStatusServico", 4, "https://svrs/sta4", 4},  // only "Usar": the redirected section
      {"AC", "nfestatusservico", 3.1, "https://svrs/sta3", 3.1},  // keys ignore case
      {"AC", "NfeConsultaCadastro", 2, "https://ac/cad", 2},  // the section's own entry wins
      {"AC", "NfeRecepcao", 4, "https://svrs/rec3", 3.1},     // highest version not above the wanted one
      {"AC", "NfeRecepcao", 3, "https://svrs/rec2", 2},
      {"MA", "NfeConsultaCadastro", 2, "https://ma/cad", 2},  // found by the version scan
      {"MA", "URL-QRCode", 0, "http://ma/qr", 0},             // version 0: the bare key
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.uf) + " " + c.servico);
    const Achado a = Busca(c.uf, c.servico, c.desejada);
    EXPECT_EQ(a.URL, c.url);
    EXPECT_DOUBLE_EQ(a.Versao, c.versao);
  }
  // The lowest entry is 2.00, above the wanted 1. A newer version is never put in place of an
  // older one, so the look-up ends in an error that names the last section reached.
  EXPECT_EQ(ErroDe([&] { Busca("AC", "NfeRecepcao", 1); }),
            "URL para o serviço \"NfeRecepcao\" não encontrada na sessão \"NFe_SVRS_H\" no arquivo "
            "\"VstNFeServicos\"");
}

TEST_F(TabelaTest, NamespaceAndActionComeFromTheSectionsNamedByTheSection) {
  // The look-up takes two steps: WSDL=WSDL_V4 in the state's section names another section, and
  // the key found for the address, NfeStatusServico_4.00, is then read there for the namespace.
  // SoapAction works the same way.
  Tabela(
      "[NFe_SP_H]\r\nWSDL=WSDL_V4\r\nSoapAction=SOAP_V4\r\nNfeStatusServico_4.00=https://sp/sta\r\n"
      "[WSDL_V4]\r\nNfeStatusServico_4.00=http://ns/NFeStatusServico4\r\n"
      "[SOAP_V4]\r\nNfeStatusServico_4.00=http://ns/NFeStatusServico4/nfeStatusServicoNF\r\n");
  const Achado a = Busca("SP", "NfeStatusServico", 4);
  EXPECT_EQ(a.URL, "https://sp/sta");
  EXPECT_EQ(a.Servico, "http://ns/NFeStatusServico4");
  EXPECT_EQ(a.SoapAction, "http://ns/NFeStatusServico4/nfeStatusServicoNF");
}

TEST_F(TabelaTest, CircularRedirectionsAreDetectedBySectionNotBySubstring) {
  // AC and AL point at each other and RR points at itself. "PB_H" is contained in "NFe_PB_H", so a
  // search for it in a joined text of visited names would report a cycle that is not there.
  Tabela(
      "[NFe_AC_H]\r\nUsar=NFe_AL_H\r\n[NFe_AL_H]\r\nUsar=NFe_AC_H\r\n"
      // A section whose name is part of one met before is no cycle.
      "[NFe_PB_H]\r\nUsar=PB_H\r\n[PB_H]\r\nUsar=NFe_SVRS_H\r\n"
      "[NFe_SVRS_H]\r\nNfeStatusServico_4.00=https://svrs/sta\r\n"
      "[NFe_RR_H]\r\nUsar=NFe_RR_H\r\n");
  // The section reached for the second time is the one named: AC leads to AL and back to AC, so
  // the message says "NFe_AC_H".
  EXPECT_EQ(ErroDe([&] { Busca("AC", "NfeStatusServico", 4); }),
            "Redirecionamento circular detectado: Sessão \"NFe_AC_H\" no arquivo \"VstNFeServicos\"");
  EXPECT_EQ(ErroDe([&] { Busca("RR", "NfeStatusServico", 4); }),
            "Redirecionamento circular detectado: Sessão \"NFe_RR_H\" no arquivo \"VstNFeServicos\"");
  // Two redirections in a row, NFe_PB_H to PB_H to NFe_SVRS_H, end at an address as long as no
  // section comes up twice.
  EXPECT_EQ(Busca("PB", "NfeStatusServico", 4).URL, "https://svrs/sta");
}

TEST_F(TabelaTest, ParamsChangesWaitForTheNextLoad) {
  Tabela("[NFe_SP_H]\r\nNfeStatusServico_4.00=https://um\r\n");
  EXPECT_EQ(Busca("SP", "NfeStatusServico", 4).URL, "https://um");
  nfe_.Configuracoes().WebServices().Params()[1] = "NfeStatusServico_4.00=https://dois";
  EXPECT_EQ(Busca("SP", "NfeStatusServico", 4).URL, "https://um");
  nfe_.CarregarTabelaServicos(false);
  EXPECT_EQ(Busca("SP", "NfeStatusServico", 4).URL, "https://dois");
}

// ---------------------------------------------------------------------------
// The override table

TEST_F(ServicosTest, TableBesideTheHostExecutableReplacesTheShippedOne) {
  // The table has a single section, so any address found outside it would have to come from the
  // shipped table.
  rtl::WriteFileBytes(host_ / "VstNFeServicos.ini",
                      "[NFe_SP_H]\r\nNfeStatusServico_4.00=https://127.0.0.1:8443/ws\r\n");
  vst_test::TVstNFeTeste nfe;
  nfe.Configuracoes().Arquivos().SetPathSchemas(kSchemasNFe);
  // The default is the host folder plus the component's own table name. The MDF-e check below
  // shows that the path is given even when no such file exists.
  EXPECT_EQ(nfe.Configuracoes().Arquivos().IniServicos(), host_ / "VstNFeServicos.ini");
  EXPECT_EQ(nfe.URLDoServico("NFe", "SP", taHomologacao, "NfeStatusServico", 4), "https://127.0.0.1:8443/ws");
  // The override replaces the shipped table as a whole and is not merged with it: PB has no
  // section in this file, so the look-up fails instead of falling back.
  EXPECT_NE(ErroDe([&] { nfe.URLDoServico("NFe", "PB", taHomologacao, "NfeStatusServico", 4); }), "");

  // A file named by the setting; the MDF-e component looks for its own name.
  vst_test::TempDir outra;
  rtl::WriteFileBytes(outra / "servicos.ini", "[MDFe_PR_P]\r\nMDFeStatusServico_3.00=https://127.0.0.1:9/m\r\n");
  vst_test::TVstMDFeTeste mdfe;
  mdfe.Configuracoes().Arquivos().SetPathSchemas(kSchemasMDFe);
  EXPECT_EQ(mdfe.Configuracoes().Arquivos().IniServicos(), host_ / "VstMDFeServicos.ini");
  // The NF-e override lies in the same folder, but this component looks for VstMDFeServicos.ini,
  // finds none and keeps its shipped table.
  EXPECT_TRUE(mdfe.URLDoServico("MDFe", "PR", taProducao, "MDFeStatusServico", 3).starts_with("https://mdfe."));
  vst_test::TVstMDFeTeste mdfe2;
  mdfe2.Configuracoes().Arquivos().SetPathSchemas(kSchemasMDFe);
  // The setting is made on a new component before its first look-up, because mdfe has already
  // worked with the shipped table.
  mdfe2.Configuracoes().Arquivos().SetIniServicos(outra / "servicos.ini");
  EXPECT_EQ(mdfe2.URLDoServico("MDFe", "PR", taProducao, "MDFeStatusServico", 3), "https://127.0.0.1:9/m");
}

// ---------------------------------------------------------------------------
// Schema files

TEST_F(ServicosTest, SchemaFilesDecideTheVersion) {
  vst_test::TVstNFeTeste nfe;
  rtl::TStringList l;
  l.SetText("[NFe_SP_H]\r\nNfeStatusServico_4.00=https://sp/sta4\r\nNfeStatusServico_3.10=https://sp/sta3\r\n"
            "NfeConsultaCadastro_2.00=https://sp/cad\r\n");
  // There is no explicit load here: the first look-up loads the table, and it takes the text of
  // Params when there is one.
  nfe.Configuracoes().WebServices().SetParams(l);

  vst_test::TempDir schemas;
  nfe.Configuracoes().Arquivos().SetPathSchemas(schemas.Path());
  const std::string semArquivos =
      "Nenhum arquivo de Schema encontrado na pasta: \r\n" + rtl::IncludeTrailingPathDelimiter(schemas.Path());
  // An empty schema folder stops the look-up even though the table has a matching address. The
  // message gives the folder with its trailing delimiter, whether or not the setting had one.
  EXPECT_EQ(ErroDe([&] { Buscar(nfe, "NFe", "SP", taHomologacao, "NfeStatusServico", 4); }), semArquivos);

  // Only the 3.10 file: the version becomes 3.1 while the 4.00 address is used.
  rtl::WriteFileBytes(schemas / "consStatServ_v3.10.xsd", "");
  // This name only ends like the wanted one. If it counted as a schema of the service, the version
  // below would stay 4 and not become 3.1.
  rtl::WriteFileBytes(schemas / "leiauteConsStatServ_v4.00.xsd", "");
  // The added "/." names the same folder with a different text, and the list of files is kept
  // until that text changes.
  nfe.Configuracoes().Arquivos().SetPathSchemas(schemas.Path() + "/.");  // another folder text: list read again
  // The table is read first with the wanted 4 and gives sta4. The schema files then lower the
  // version to 3.1, and the address is not looked up again for it, so the two may differ.
  Achado a = Buscar(nfe, "NFe", "SP", taHomologacao, "NfeStatusServico", 4);
  EXPECT_EQ(a.URL, "https://sp/sta4");
  EXPECT_DOUBLE_EQ(a.Versao, 3.1);
  // No schema of the service at all: the table's version stands.
  a = Buscar(nfe, "NFe", "SP", taHomologacao, "NfeConsultaCadastro", 2);
  EXPECT_DOUBLE_EQ(a.Versao, 2);

  // A file added to the same folder is seen once the folder setting changes.
  rtl::WriteFileBytes(schemas / "consStatServ_v4.00.xsd", "");
  // The new file is not seen yet, because the folder setting still has the text under which the
  // list was read.
  EXPECT_DOUBLE_EQ(Buscar(nfe, "NFe", "SP", taHomologacao, "NfeStatusServico", 4).Versao, 3.1);
  nfe.Configuracoes().Arquivos().SetPathSchemas(schemas.Path());
  EXPECT_DOUBLE_EQ(Buscar(nfe, "NFe", "SP", taHomologacao, "NfeStatusServico", 4).Versao, 4);

  // v is the wanted version on entry and the version of the file found on return. Names are
  // matched without regard to case, and the path has the case of the file on disk.
  double v = 4;
  EXPECT_EQ(nfe.LocalizarArquivoSchema("CONSSTATSERV", v), schemas / "consStatServ_v4.00.xsd");
  // A version above every file takes the highest one: 9 finds the 4.00 file and v becomes 4.
  v = 9;
  EXPECT_EQ(nfe.LocalizarArquivoSchema("consStatServ", v), schemas / "consStatServ_v4.00.xsd");
  EXPECT_DOUBLE_EQ(v, 4);
  // The files are 3.10 and 4.00, both above 3, so none fits: the path is empty and v is set to 0.
  v = 3;
  EXPECT_EQ(nfe.LocalizarArquivoSchema("consStatServ", v), "");
  EXPECT_DOUBLE_EQ(v, 0);
  v = 0;
  EXPECT_EQ(nfe.LocalizarArquivoSchema("consStatServ", v), "");
  // An empty name also gives an empty path but leaves v alone, unlike a search that finds nothing.
  v = 4;
  EXPECT_EQ(nfe.LocalizarArquivoSchema("", v), "");
  EXPECT_DOUBLE_EQ(v, 4);
}

TEST_F(ServicosTest, OfficialSchemaFoldersGiveTheLayoutVersions) {
  vst_test::TVstNFeTeste nfe;
  nfe.Configuracoes().Arquivos().SetPathSchemas(kSchemasNFe);
  double v = 4;
  EXPECT_EQ(nfe.LocalizarArquivoSchema("consStatServ", v), kSchemasNFe + "consStatServ_v4.00.xsd");
  // 3.5 lies between two layouts, so the search goes down to the 3.10 file and v becomes 3.1.
  v = 3.5;
  EXPECT_EQ(nfe.LocalizarArquivoSchema("enviNFe", v), kSchemasNFe + "enviNFe_v3.10.xsd");
  EXPECT_DOUBLE_EQ(v, 3.1);
  EXPECT_DOUBLE_EQ(nfe.VersaoDoServico("NFe", "AN", taProducao, "NFeDistribuicaoDFe", 1.01), 1.01);

  vst_test::TVstMDFeTeste mdfe;
  mdfe.Configuracoes().Arquivos().SetPathSchemas(kSchemasMDFe);
  // The service is wanted in version 4 and answered with 3, so a caller has to use the returned
  // version and not the one it asked for.
  EXPECT_DOUBLE_EQ(mdfe.VersaoDoServico("MDFe", "SP", taProducao, "MDFeStatusServico", 4), 3);
}

// These are conversions of text and numbers that need no table and no schema folder, so the
// fixture is not used.
TEST(SchemaNomes, VersionTextsOfFileNames) {
  vst_test::TVstNFeTeste nfe;
  EXPECT_EQ(nfe.VersaoDoArquivoSchema("consStatServ_v4.00.xsd"), "4.00");
  // The version text is kept as written, "1.0" and not "1.00", and the extension may be in
  // capitals. A name without a version, as in the next line, gives an empty text.
  EXPECT_EQ(nfe.VersaoDoArquivoSchema("envCancelPProrrogNFe_v1.0.XSD"), "1.0");
  EXPECT_EQ(nfe.VersaoDoArquivoSchema("tiposBasico.xsd"), "");
  // Two decimals are written, which matches table keys and file names such as 3.10. Zero gives an
  // empty text, in line with the bare keys used for version 0.
  EXPECT_EQ(nfe.FormatarVersao(3.1), "3.10");
  EXPECT_EQ(nfe.FormatarVersao(0), "");
  // Both comma and point are read as the decimal separator, and a text that is no number gives 0,
  // not an exception.
  EXPECT_DOUBLE_EQ(nfe.LerVersao("1,01"), 1.01);
  EXPECT_DOUBLE_EQ(nfe.LerVersao("4.00"), 4);
  EXPECT_DOUBLE_EQ(nfe.LerVersao("x"), 0);
}

}  // namespace
