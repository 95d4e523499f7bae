/*
 * Checks the road on which statements go to the web server as posted forms, and compares it with
 * the direct database road. The first tests cover the building blocks alone: writing parameters
 * into the SQL as literals, finding whole words, inflating packets and taking the message out of
 * an error page. The fixture then holds one direct and one web connection to the same database,
 * with the server double in between, so that a test can run a statement on both, look at the
 * recorded request or force a bad answer. Settings take effect when the web connection is opened,
 * so tests write them before Open.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>

#include "db_test_util.h"
#include <QApplication>
#include <QLabel>

#include "hostdb/janela_espera.h"
#include "hostdb/quor_ib_database.h"
#include "hostdb/quor_ib_query.h"
#include "hostdb/zendro_consts.h"
#include "rtl/files.h"
#include "rtl/ini.h"
#include "rtl/strings.h"
#include "rtl/text.h"
#include "web_server_double.h"

namespace hostdb {
namespace {

using test::Connection;

// ---- the statement text ---------------------------------------------------

TEST(SubstituirParametros, WritesEachParameterAsALiteral) {
  // The parameters are created by parsing the statement, then set by position in order of
  // appearance, and the resulting text is compared.
  struct Case {
    std::string sql;
    std::function<void(TParams&)> set;
    std::string expected;
  };
  // A placeholder is replaced only as a whole word, and a value already written is not searched
  // again: the ":xB" inside the first text survives. Quotes are doubled, a line break becomes two
  // blanks, and a name used twice gets the same value in both places.
  const std::vector<Case> cases = {
      {"SELECT * FROM T WHERE CODIGO=:xCODIGO", [](TParams& p) { p[0].SetAsString("A1"); },
       "SELECT * FROM T WHERE CODIGO= 'A1'"},
      {"WHERE D BETWEEN :xDATA AND :xDATA1",
       [](TParams& p) {
         // The time of day does not reach the literal: 14:30 on 7 March is written as
         // '03/07/2024', month first.
         p[0].SetAsDate(rtl::EncodeDateTime(2024, 3, 7, 14, 30, 0));
         p[1].SetAsDateTime(rtl::EncodeDate(2024, 12, 31));
       },
       "WHERE D BETWEEN '03/07/2024' AND '12/31/2024'"},
      {"WHERE A<:xA AND B = :xB;", [](TParams& p) { p[0].SetAsInteger(1); p[1].SetAsInteger(2); },
       "WHERE A<:xA AND B = :xB;"},
      {"WHERE A = :xA AND B = :xB",
       [](TParams& p) { p[0].SetAsString("it's :xB"); p[1].SetAsString("b"); },
       "WHERE A = 'it''s :xB' AND B = 'b'"},
      {"VALUES (:XV, :xF, :xC, :xN)",
       [](TParams& p) {
         // Numbers get four decimals and a point. -0.00004 rounds to zero and loses its sign. The
         // currency value has 18 digits, more than a double can hold exactly, so it must not pass
         // through one. The fourth parameter is never set and becomes NULL.
         p[0].SetAsFloat(1234.5);
         p[1].SetAsFloat(-0.00004);
         p[2].SetAsCurrency(rtl::Currency::Parse("99999999999999.9999"));
       },
       "VALUES (1234.5000, 0.0000, 99999999999999.9999, NULL)"},
      {"A=:xA\r\nAND B IN (:xA,:xA)", [](TParams& p) { p[0].SetAsInteger(7); }, "A= 7  AND B IN (7,7)"},
      {"SET NOME = :xNOME", [](TParams& p) { p[0].SetAsString("NÃO"); }, "SET NOME = 'NÃO'"},
  };
  for (const Case& c : cases) {
    TZendroAppDataSet ds;
    ds.Params().ParseSQL(c.sql);
    c.set(ds.Params());
    EXPECT_EQ(ds.SubstituirParametros(c.sql), c.expected) << c.sql;
  }
}

TEST(SubstituirParametros, ANumberParameterHoldingTextIsRefusedBeforeAnythingIsSent) {
  TZendroAppDataSet ds;
  ds.Params().ParseSQL("DELETE FROM T WHERE ID = :xID");
  // The value is text while the declared type is integer. The conversion happens when the literal
  // is written, so the text cannot slip into the statement unquoted.
  ds.Params()[0].SetValue(rtl::Variant("1 OR 1=1"), rtl::ftInteger);
  EXPECT_THROW(ds.SubstituirParametros("DELETE FROM T WHERE ID = :xID"), rtl::EConvertError);
}

TEST(WholeWords, PositionsAndReplacement) {
  int start = 0, end = 0;
  // Positions count from 1 and include both ends. The longer :xDATA1 at 3 is passed over, and the
  // match inside the brackets runs from 12 to 17.
  ASSERT_TRUE(LocalizarPalavra("x :xDATA1 (:XDATA)", ":xdata", opIgnorarCaixa, start, end));
  EXPECT_EQ(start, 12);
  EXPECT_EQ(end, 17);
  // "=" does not bound a word, so a placeholder touching it is not found.
  EXPECT_FALSE(LocalizarPalavra("a=:xA", ":xA", 0, start, end));
  // Blank, comma and brackets bound a word, but ":" does not, which leaves the doubled ":a:a" as
  // it is.
  EXPECT_EQ(SubstituirPalavra(":a:a :a,(:a)x", ":a", "1", opSubstituirTodas), ":a:a 1,(1)x");
  EXPECT_EQ(FloatParaSQL(-2.5), "-2.5000");
}

TEST(DescompactarStream, InflatesAndCapsTheSize) {
  std::string plain(100000, 'x');
  // On input size is the capacity of the buffer, and compress replaces it with the length really
  // used. The string is cut to that length, or trailing zeros would be taken as part of the
  // packet.
  uLongf size = compressBound(plain.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
  packed.resize(size);
  EXPECT_EQ(DescompactarStream(packed), plain);
  EXPECT_EQ(DescompactarStream(""), "");
  // Going over the limit raises an error instead of returning the first 1000 bytes. A stream that
  // ends halfway is refused too, while empty input simply gives empty output.
  EXPECT_THROW(DescompactarStream(packed, 1000), EZendroWebServerError);
  EXPECT_THROW(DescompactarStream(packed.substr(0, packed.size() / 2)), EZendroWebServerError);
  EXPECT_THROW(DescompactarStream("not compressed"), EZendroWebServerError);
}

TEST(ExtrairMensagemErro, TakesTheTextBetweenTheMarkers) {
  // The blanks around the message are kept. The second page has no markers, and there the text
  // left without its tags is used.
  EXPECT_EQ(TZendroAppDataSet::ExtrairMensagemErro(test::WebServerDouble::ErrorPage("  Tabela inexistente ")),
            "  Tabela inexistente ");
  EXPECT_EQ(TZendroAppDataSet::ExtrairMensagemErro("<html><body><h1>Bad gateway</h1></body></html>"), "Bad gateway");
}

// ---- against the web server double ----------------------------------------

class WebRoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtl::SetHostFolder(folder_.Path());
    test::CreateDatabases(HostDb());
    // The direct connection ignores the settings written on the next line, which would otherwise
    // put it on the web road as well.
    direct_.db.UseRegProps = false;
    test::WriteSettings({{"WebServerActive", "1"}, {"URLBase", server_.BaseUrl()}});
  }
  void TearDown() override { rtl::SetHostFolder(""); }
  std::string HostDb() const { return folder_.Path() + "host.fdb"; }
  // The rows of a query as texts, one line per row.
  static std::vector<std::string> Table(TQuorIBQuery& q) {
    // The first entry is the line of field names, so a result holds one entry more than it has
    // rows, and an empty result still has one.
    std::vector<std::string> rows;
    std::string header;
    for (int f = 0; f < q.FieldCount(); ++f) header += q.Fields(f).FieldName() + "|";
    rows.push_back(header);
    for (q.First(); !q.Eof(); q.Next()) {
      std::string row;
      for (int f = 0; f < q.FieldCount(); ++f) row += q.Fields(f).AsString() + "|";
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> Select(Connection& c, const std::vector<std::string>& sql,
                                  const std::function<void(TQuorIBQuery&)>& bind = {}) {
    // The query is closed before its text changes, since the same object is reused from one
    // statement to the next.
    c.q.Close();
    c.q.SetSQL(sql);
    if (bind) bind(c.q);
    c.q.Open();
    return Table(c.q);
  }
  void Exec(Connection& c, const std::vector<std::string>& sql, const std::function<void(TQuorIBQuery&)>& bind) {
    // Switching the transaction off and on gives each write a fresh one, even if an earlier
    // statement failed before its commit. The commit at the end makes the row visible to the other
    // connection.
    c.tr.SetActive(false);
    c.tr.SetActive(true);
    c.q.Close();
    c.q.SetSQL(sql);
    bind(c.q);
    c.q.ExecSQL();
    c.tr.Commit();
  }

  // The order of these members matters. HostDb() uses folder_, so the folder must exist before the
  // connections are built, and destruction in reverse order drops the connections before the
  // server and the folder. The database is created only in SetUp, after the connections have been
  // constructed.
  test::TempFolder folder_;
  test::WebServerDouble server_;
  Connection direct_{HostDb()};
  Connection web_{HostDb()};
};

TEST_F(WebRoadTest, BothRoadsGiveEqualTables) {
  web_.db.Open();
  ASSERT_TRUE(web_.db.Connected());
  ASSERT_TRUE(ModoWebServer(&web_.db));
  EXPECT_TRUE(server_.Requests().empty()) << "no login without AlwaysConnected";

  auto period = [](TQuorIBQuery& q) {
    q.ParamByName("xDATA1").SetAsDate(rtl::EncodeDate(2024, 3, 1));
    q.ParamByName("xDATA2").SetAsDate(rtl::EncodeDate(2024, 3, 31));
  };
  std::vector<std::string> orders = Select(direct_, test::OrdersStatement(), period);
  // The line of names and three orders.
  EXPECT_EQ(orders.size(), 4u);
  EXPECT_EQ(Select(web_, test::OrdersStatement(), period), orders);

  // The invoice row: one written on each road, with the same values.
  const std::vector<std::string> insert = {
      "INSERT INTO NFE(NUMERO, SERIE, DATA_EMISSAO, PRODUTOS, TOTAL_NFE, TIPO, E_S, CHAVE, MENSAGEM, RECIBO,",
      "STATUS, PESSOA_F_J, UF_DESTINO, CNPJ, CFOP, EMITENTE, PESO_TOTAL)",
      "VALUES(:xNUMERO, :xSERIE, :xDATA_EMISSAO, :xPRODUTOS, :xTOTAL_NFE, :xTIPO, :xE_S, :xCHAVE, :xMENSAGEM,",
      ":xRECIBO, :xSTATUS, :xPESSOA_F_J, :xUF_DESTINO, :xCNPJ, :xCFOP, :xEMITENTE, :xPESO_TOTAL)"};
  // The inner function keeps its own copy of the key, because it runs after this one has returned.
  auto row = [](const std::string& chave) {
    return [chave](TQuorIBQuery& q) {
      q.ParamByName("xNUMERO").SetAsInteger(57);
      q.ParamByName("xSERIE").SetAsString("1");
      q.ParamByName("xDATA_EMISSAO").SetAsDateTime(rtl::EncodeDateTime(2024, 3, 7, 14, 30, 0));
      q.ParamByName("xPRODUTOS").SetAsCurrency(rtl::Currency::Parse("1428.60"));
      q.ParamByName("xTOTAL_NFE").SetAsFloat(1500.75);
      q.ParamByName("xTIPO").SetAsString("NORMAL");
      q.ParamByName("xE_S").SetAsString("S");
      q.ParamByName("xCHAVE").SetAsString(chave);
      // The text holds what could go wrong on the way: a quote for the SQL, "&", "=" and "%" for
      // the form, accents for the encoding, and the name of a parameter that is filled in later.
      q.ParamByName("xMENSAGEM").SetAsString("Autorizado o uso da NF-e - D'ÁGUA & CIA = 100% :xSTATUS");
      q.ParamByName("xRECIBO").SetAsString("07/03/2024 14:30:05");
      q.ParamByName("xSTATUS").SetAsString("AUTORIZADA");
      q.ParamByName("xPESSOA_F_J").SetAsString("J");
      q.ParamByName("xUF_DESTINO").SetAsString("RN");
      q.ParamByName("xCNPJ").SetAsString("45678901000175");
      q.ParamByName("xCFOP").SetAsString("5102");
      q.ParamByName("xEMITENTE").SetAsString("DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA");
      // Four decimals are as many as the literal on the web road carries, so both rows can hold
      // the same value.
      q.ParamByName("xPESO_TOTAL").SetAsFloat(12.3456);
    };
  };
  // The two keys differ only in their last two digits. Each road thus has its own row to update
  // and read.
  const std::string keyDirect = "24240311222333000181550010000000571000000011";
  const std::string keyWeb = "24240311222333000181550010000000571000000029";
  Exec(direct_, insert, row(keyDirect));
  Exec(web_, insert, row(keyWeb));

  // The cancellation update, on each road for its own row.
  const std::vector<std::string> cancel = {"UPDATE NFE", "SET MENSAGEM  =:xMENSAGEM,", "    PROTOCOLO =:xPROTOCOLO,",
                                           "    STATUS    =:xSTATUS", "WHERE CHAVE =:xCHAVE"};
  auto cancelled = [](const std::string& chave) {
    return [chave](TQuorIBQuery& q) {
      q.ParamByName("xMENSAGEM").SetAsString("Cancelamento de NF-e homologado");
      q.ParamByName("xPROTOCOLO").SetAsString("124240000098765");
      q.ParamByName("xSTATUS").SetAsString("CANCELADA");
      q.ParamByName("xCHAVE").SetAsString(chave);
    };
  };
  Exec(direct_, cancel, cancelled(keyDirect));
  Exec(web_, cancel, cancelled(keyWeb));

  const std::vector<std::string> invoice = {"SELECT * FROM NFE WHERE CHAVE = :xCHAVE"};
  std::vector<std::string> a = Select(direct_, invoice, [&](TQuorIBQuery& q) { q.ParamByName("xCHAVE").SetAsString(keyDirect); });
  std::vector<std::string> b = Select(web_, invoice, [&](TQuorIBQuery& q) { q.ParamByName("xCHAVE").SetAsString(keyWeb); });
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(a[0], b[0]);
  // The key is the one intended difference, so it is replaced by the same word in both rows before
  // they are compared.
  EXPECT_EQ(rtl::StringReplace(a[1], keyDirect, "KEY"), rtl::StringReplace(b[1], keyWeb, "KEY"));
  // Equal rows alone would not show that the update took place, since both roads could have missed
  // it.
  EXPECT_NE(a[1].find("CANCELADA"), std::string::npos);

  // Look-ups: both roads read every row of both writes.
  const std::vector<std::string> sum = {"select sum(total_nfe) as total, count(*) as n, max(mensagem) as m from nfe",
                                        "where (data_emissao between :xdata1 and :xdata2) and (emitente =:xemitente)"};
  auto lookup = [](TQuorIBQuery& q) {
    // Both bounds are the same day, yet the rows bound with 14:30 must be found, so the time of
    // day must not count in the comparison.
    q.ParamByName("xdata1").SetAsDate(rtl::EncodeDate(2024, 3, 7));
    q.ParamByName("xdata2").SetAsDate(rtl::EncodeDate(2024, 3, 7));
    q.ParamByName("xemitente").SetAsString("DEMONSTRAÇÃO COMÉRCIO DE PEÇAS LTDA");
  };
  std::vector<std::string> totals = Select(direct_, sum, lookup);
  // 2 x 1500.75 = 3001.50, shown with a decimal comma and without the closing zero.
  EXPECT_EQ(totals[1], "3001,5|2|Cancelamento de NF-e homologado|");
  EXPECT_EQ(Select(web_, sum, lookup), totals);
}

TEST_F(WebRoadTest, RequestBodyIsTheEncodedForm) {
  web_.db.Open();
  Select(web_, {"select nome_razao from clientes where filial = :xFILIAL"},
         [](TQuorIBQuery& q) { q.ParamByName("xFILIAL").SetAsString("NÃO"); });
  test::RecordedRequest r = server_.LastRequest();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/izendrowebserver.dll/sql");
  EXPECT_EQ(r.headers["content-type"], "application/x-www-form-urlencoded");
  // Encoding the path under a one-letter name and cutting the two characters "x=" leaves the
  // encoded value with its "&". In the statement "Ã" is the single Windows-1252 byte C3, the
  // underscore is escaped, and the two "+" at the end come from the line break after the last
  // line.
  EXPECT_EQ(r.body, "z=false&db=" + CodificarFormulario({"x=" + HostDb()}).substr(2) +
                        "u=SYSDBA&p=masterkey&q=select+nome%5Frazao+from+clientes+where+filial+%3D+%27N%C3O%27++&");
  EXPECT_EQ(CodificarFormulario({"q='NÃO'", "p=", "x=a b"}), "q=%27N%C3O%27&p=&x=a+b&");
  // Rows come back only if the accented value was decoded as it was meant.
  EXPECT_EQ(web_.q.RecordCount(), 4);
}

TEST_F(WebRoadTest, CompressedPacketsForSelectsOnly) {
  web_.db.Open();
  web_.db.QuorMultiTierProps().Compressed = true;
  std::vector<std::string> rows = Select(web_, {"SELECT CODIGO, NOME FROM VENDEDORES ORDER BY CODIGO"});
  EXPECT_EQ(rows, (std::vector<std::string>{"CODIGO|NOME|", "1|ANA VENDAS|", "2|JOÃO BALCÃO|"}));
  EXPECT_TRUE(rtl::StartsStr("z=true&", server_.LastRequest().body));
  EXPECT_EQ(web_.q.Http().ReadTimeout, 600000);
  // Compression is still switched on here, but a write asks for an uncompressed answer.
  Exec(web_, {"update vendedores set nome = :xNOME where codigo = 2"},
       [](TQuorIBQuery& q) { q.ParamByName("xNOME").SetAsString("JOÃO"); });
  EXPECT_TRUE(rtl::StartsStr("z=false&", server_.LastRequest().body));

  // The status is a success, so only the inflating step can notice that the body is no packet.
  server_.SetFixedAnswer(200, "this is not zlib data");
  try {
    Select(web_, {"SELECT CODIGO FROM VENDEDORES"});
    FAIL() << "a corrupt packet was loaded";
  } catch (const EZendroWebServerError& e) {
    EXPECT_NE(std::string(e.what()).find("Resposta compactada do servidor inválida"), std::string::npos) << e.what();
  }
  // The failed load must not leave the query open with rows from the statement before.
  EXPECT_FALSE(web_.q.Active());
}

TEST_F(WebRoadTest, AFailedStatementRaisesTheServerText) {
  web_.db.Open();
  try {
    Exec(web_, {"insert into vendedores (codigo, nome) values (:xC, :xN)"}, [](TQuorIBQuery& q) {
      // Code 1 is already taken, so the primary key refuses the row. The error has to name the
      // constraint, which shows that the database's own text came through.
      q.ParamByName("xC").SetAsInteger(1);
      q.ParamByName("xN").SetAsString("DUPLICADO");
    });
    FAIL() << "a refused write looked like success";
  } catch (const EZendroWebServerError& e) {
    EXPECT_NE(std::string(e.what()).find("PK_VENDEDORES"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Select(web_, {"select * from tabela_que_nao_existe"}), EZendroWebServerError);

  // A page without the server's title is read as a packet, fails, and says why.
  server_.SetFixedAnswer(200, "<html><body><p align=center><strong><font face=Arial color=#990000 size=6>"
                              "Servidor em manutenção</font></strong></p></body></html>");
  try {
    // The blank lines in front must not hide that this is a select, or the page would go
    // unexamined.
    Select(web_, {"  \r\n\r\nSELECT * FROM VENDEDORES"});
    FAIL() << "an HTML page was loaded as rows";
  } catch (const EZendroWebServerError& e) {
    EXPECT_NE(std::string(e.what()).find("\n\nServidor em manutenção"), std::string::npos) << e.what();
  }
  // Not a select: the answer is not examined, and Open then finds no data.
  web_.q.Close();
  // The fixed page is still being served. The statement begins with WITH, so it is not treated as
  // a select.
  web_.q.SetSQL({"WITH X AS (SELECT 1 AS A FROM RDB$DATABASE) SELECT A FROM X"});
  EXPECT_NO_THROW(web_.q.ExecSQL());
  EXPECT_THROW(web_.q.Open(), rtl::Exception);

  // A failing HTTP status raises a different exception class from a statement the server refused.
  server_.SetFixedAnswer(500, "Internal error");
  EXPECT_THROW(Select(web_, {"SELECT * FROM VENDEDORES"}), EHttpError);
}

// A server that takes the connection and never answers: the statement ends
// with a clear error once the setting's seconds are over.
TEST_F(WebRoadTest, ASilentServerGivesAClearErrorInBoundedTime) {
  // Nothing here calls accept. The system still completes the connection from the listen queue, so
  // the client connects and sends normally and then waits only for the answer.
  const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(escuta, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(escuta, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(escuta, 4), 0);
  // No port was set before bind, so the system picked one, and it has to be read back for the
  // address below.
  socklen_t tamanho = sizeof a;
  ::getsockname(escuta, reinterpret_cast<sockaddr*>(&a), &tamanho);
  test::WriteSettings({{"URLBase", "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port))}, {"WebServerTimeout", "1"}});
  web_.db.Open();
  EXPECT_EQ(web_.db.QuorMultiTierProps().Timeout, 1);
  const auto inicio = std::chrono::steady_clock::now();
  try {
    Select(web_, {"SELECT * FROM VENDEDORES"});
    ADD_FAILURE() << "a silent server gave rows";
  } catch (const EHttpError& e) {
    // Finding the text at position 0 means the message begins with it; what follows the colon is
    // left open.
    EXPECT_EQ(std::string(e.what()).rfind("O servidor web não respondeu no tempo limite (1 s): ", 0), 0u) << e.what();
  }
  // The bound is far above the one-second setting so that a slow machine does not fail the test.
  // The steady clock is not disturbed by changes to the system time.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
  ::close(escuta);
}

TEST_F(WebRoadTest, LoginAtTheWebServer) {
  test::ScopedPrompter prompter;
  // With this set, Open posts a login and connects only if the answer is "true".
  web_.db.AlwaysConnected = true;
  web_.db.Open();
  EXPECT_TRUE(web_.db.Connected());
  test::RecordedRequest r = server_.LastRequest();
  EXPECT_EQ(r.path, "/izendrowebserver.dll/login");
  EXPECT_EQ(r.form["u"], "SYSDBA");
  EXPECT_EQ(r.form["db"], HostDb());
  web_.db.Close();

  struct Case {
    std::string answer;
    bool connected;
    bool message;
  };
  // Case is ignored in the answer. Only "false" in some casing tells the user that the name or
  // password is wrong; an empty or unexpected answer leaves the connection closed without a
  // message.
  for (const Case& c : std::vector<Case>{{"TRUE", true, false}, {"True", true, false}, {"False", false, true},
                                         {"", false, false}, {"<html>login</html>", false, false}}) {
    server_.SetFixedAnswer(200, c.answer);
    prompter->messages.clear();
    web_.db.Open();
    EXPECT_EQ(web_.db.Connected(), c.connected) << c.answer;
    ASSERT_EQ(prompter->messages.size(), c.message ? 1u : 0u) << c.answer;
    if (c.message) {
      EXPECT_EQ(prompter->messages[0].first, TipoMensagem::Erro);
      EXPECT_EQ(prompter->messages[0].second, "Não foi possível conectar. Usuário/Senha inválidos\nFalse");
    }
    // Closing makes the next round log in anew instead of finding the connection already open.
    web_.db.Close();
  }

  // Nothing listens on the free port, so the connection attempt itself fails. That raises an
  // exception, unlike a refused login, which only shows a message.
  test::WriteSettings({{"URLBase", "http://127.0.0.1:" + std::to_string(test::FreePort())}});
  EXPECT_THROW(web_.db.Open(), EHttpError);
  EXPECT_FALSE(web_.db.Connected());
}

TEST_F(WebRoadTest, ProxyCredentialsReachTheProxy) {
  // Names under .invalid never resolve, so rows can arrive only if the request really went to the
  // proxy. The password contains ":" and "&" to show that it is neither split nor form-encoded in
  // the header.
  test::WriteSettings({{"URLBase", "http://zendro-webserver.invalid:8080"}, {"ProxyEnabled", "1"}, {"ProxyHost", "127.0.0.1"},
            {"ProxyPorta", std::to_string(server_.Port())}, {"ProxyUsuario", "proxyuser"},
            {"ProxySenha", "pr0xy:s&nha"}});
  web_.db.Open();
  std::vector<std::string> rows = Select(web_, {"SELECT COUNT(*) AS N FROM VENDEDORES"});
  EXPECT_EQ(rows[1], "2|");
  test::RecordedRequest r = server_.LastRequest();
  // A proxy needs the absolute address in the request line, where a direct request has only the
  // path.
  EXPECT_EQ(r.target, "http://zendro-webserver.invalid:8080/izendrowebserver.dll/sql");
  EXPECT_EQ(r.headers["proxy-authorization"], "Basic " + rtl::EncodeBase64("proxyuser:pr0xy:s&nha"));

  // The login goes without the proxy.
  web_.db.Close();
  test::WriteSettings({{"URLBase", server_.BaseUrl()}});
  web_.db.AlwaysConnected = true;
  web_.db.Open();
  EXPECT_EQ(server_.LastRequest().headers.count("proxy-authorization"), 0u);
}

}  // namespace
}  // namespace hostdb

namespace hostdb {
namespace {

TEST_F(WebRoadTest, TheWaitWindowShowsWhileAStatementRuns) {
  test::EnsureApplication();
  {
    // The inner block ends the window's life before the statements below, which are to show their
    // own.
    TJanelaEspera espera;
    QWidget* w = espera.Janela();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(300, 40));
    EXPECT_EQ(w->x(), 10);
    EXPECT_EQ(w->windowTitle(), "Aguarde...");
    // The window must not take the focus from the one the user is working in.
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    auto* panel = w->findChild<QLabel*>("Panel1");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), "Conectando ao WebServer");
    EXPECT_TRUE(panel->font().bold());
  }
  test::WriteSettings({{"WebServerShowWait", "1"}});
  web_.db.Open();
  ASSERT_TRUE(web_.db.QuorMultiTierProps().ShowWait);
  EXPECT_EQ(Select(web_, {"SELECT COUNT(*) AS N FROM VENDEDORES"})[1], "2|");
  // The second run fails on purpose: the window has to disappear when an exception leaves the
  // statement as well as after a normal end, and the loop looks for one left behind by either.
  server_.SetFixedAnswer(500, "falhou");
  EXPECT_THROW(Select(web_, {"SELECT COUNT(*) AS N FROM VENDEDORES"}), EHttpError);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "FormEspera");
}

}  // namespace
}  // namespace hostdb
