/*
 * These tests check the document validator: its verdict, its exact messages and the check digit it
 * publishes for each kind of document. Most tests are lists of rows run through one helper, which
 * fills a new validator, calls Validar and compares the three results. A second group reads a
 * table of numbers with known verdicts and compares whole runs against it. The last group keeps
 * one validator through several steps, because there the state left between calls, the error event
 * and the exception are what matters.
 */
#include "foundation/vst_validador.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/cpf_cnpj.h"
#include "rtl/exception.h"

namespace {

using namespace foundation;

// Both switches start off, so a row with kNada tests the plain rule. The constants below rely on
// the member order: ajustar first, then exibe.
struct Opcoes {
  bool ajustar = false;
  bool exibe = false;
};

// An empty digito is a real expectation too: either the check stopped before computing a digit, as
// with a wrong length, or the kind publishes none, as with docUF and docCNH.
struct Caso {
  TVstValTipoDocto tipo;
  const char* documento;
  const char* complemento;
  Opcoes opcoes;
  const char* mensagem;  // "" when valid
  const char* digito;    // DigitoCalculado after the check
};

// Each row gets its own validator, so no digit or message can survive from the row before.
void Conferir(const Caso& c) {
  // The trace is added to any failure raised below, which would otherwise not tell which row was
  // running.
  SCOPED_TRACE(std::string("kind ") + std::to_string(c.tipo) + " [" + c.documento + "] [" + c.complemento + "]");
  TVstValidador v;
  v.TipoDocto = c.tipo;
  v.SetDocumento(c.documento);
  v.Complemento = c.complemento;
  v.AjustarTamanho = c.opcoes.ajustar;
  v.ExibeDigitoCorreto = c.opcoes.exibe;
  // Validity is not stored in the row: an empty expected message means Validar must return true.
  EXPECT_EQ(v.Validar(), std::string(c.mensagem).empty());
  EXPECT_EQ(v.Mensagem(), c.mensagem);
  EXPECT_EQ(v.DigitoCalculado(), c.digito);
}

constexpr Opcoes kNada{};
constexpr Opcoes kAjustar{true, false};
constexpr Opcoes kExibe{false, true};

// ---- agreement with python3-stdnum ----------------------------------------

struct Linha {
  std::string tipo;
  std::string numero;
  bool valido;
};

// Reads one tab-separated row per line: kind, number and verdict. A file that cannot be opened
// gives an empty list and no error of its own.
std::vector<Linha> LerTabela() {
  std::ifstream in(VST_TEST_DATA_DIR "/validador/identificadores.tsv");
  std::vector<Linha> linhas;
  for (std::string s; std::getline(in, s);) {
    // Blank lines and lines starting with "#" carry no data.
    if (s.empty() || s[0] == '#') continue;
    std::istringstream cols(s);
    Linha l;
    std::string v;
    std::getline(cols, l.tipo, '\t');
    std::getline(cols, l.numero, '\t');
    std::getline(cols, v, '\t');
    // Anything other than exactly "1", including a missing column, counts as not valid.
    l.valido = v == "1";
    linhas.push_back(l);
  }
  return linhas;
}

// True when no character differs from the first. An empty text would also pass, so the caller
// checks for 11 characters beforehand.
bool DigitoRepetido(const std::string& s) { return s.find_first_not_of(s[0]) == std::string::npos; }

TEST(ValidadorStdnum, AgreesWithStdnumOnGeneratedTable) {
  const auto linhas = LerTabela();
  // This stops the test if the table is missing or cut short, since the loop would otherwise pass
  // without checking much.
  ASSERT_GT(linhas.size(), 1000u);
  int repetidos = 0;
  for (const Linha& l : linhas) {
    SCOPED_TRACE(l.tipo + " " + l.numero);
    // Any kind name other than the three tested here is taken as a payment card.
    const TVstValTipoDocto tipo = l.tipo == "cpf"    ? docCPF
                                  : l.tipo == "cnpj" ? docCNPJ
                                  : l.tipo == "gtin" ? docGTIN
                                                     : docCartaoCredito;
    const std::string msg = ValidarDocumento(tipo, l.numero);
    if (tipo == docCPF && l.numero.size() == 11 && DigitoRepetido(l.numero)) {
      // On purpose: a CPF of one repeated digit is refused although its check
      // digits match (stdnum accepts 111.111.111-11 … 999.999.999-99).
      EXPECT_EQ(msg, "CPF inválido !");
      ++repetidos;
      continue;
    }
    // Only the verdict is compared with the table; the message is printed to explain a mismatch.
    EXPECT_EQ(msg.empty(), l.valido) << msg;
  }
  // Exactly ten rows must take the exception above. Another count would mean the table changed or
  // the special case is no longer exercised.
  EXPECT_EQ(repetidos, 10);
}

// The CPF and CNPJ message functions and the validator's kinds give the same
// messages for every row.
TEST(ValidadorStdnum, CpfCnpjFunctionsMatchValidatorKinds) {
  for (const Linha& l : LerTabela()) {
    SCOPED_TRACE(l.tipo + " " + l.numero);
    if (l.tipo == "cpf") {
      EXPECT_EQ(ValidarCPFMsg(l.numero), ValidarDocumento(docCPF, l.numero));
    } else if (l.tipo == "cnpj") {
      EXPECT_EQ(ValidarCNPJMsg(l.numero), ValidarDocumento(docCNPJ, l.numero));
    }
  }
}

// ---- messages of every kind ------------------------------------------------

TEST(Validador, CpfAndCnpjMessages) {
  // The base 529982247 gives weighted sums of 295 and 347, which leave 9 and 6 modulo 11, so the
  // digits are 11-9 = 2 and 11-6 = 5. Blanks are not among the ignored characters, so the spaced
  // number fails on length. A CNPJ of zeros has matching check digits and needs a refusal of its
  // own, with no digit published, while one of ones is refused simply because its digits should be
  // 80.
  const Caso casos[] = {
      {docCPF, "529.982.247-25", "", kNada, "", "25"},
      {docCPF, "529 982 247 25", "", kNada, "CPF deve ter 11 dígitos. (Apenas números)", ""},
      {docCPF, "52998224724", "", kNada, "CPF inválido.", "25"},
      {docCPF, "52998224724", "", kExibe, "CPF inválido... Dígito calculado: 25", "25"},
      {docCPF, "11111111111", "", kExibe, "CPF inválido !", ""},
      {docCPF, "1234567890", "", kNada, "CPF deve ter 11 dígitos. (Apenas números)", ""},
      {docCPF, "191", "", kAjustar, "", "91"},                 // left-filled to 00000000191
      {docCPF, "5299822472599", "", kAjustar, "", "25"},       // 13 digits cut to the first 11
      {docCNPJ, "11.222.333/0001-81", "", kNada, "", "81"},
      {docCNPJ, "11222333000182", "", kExibe, "CNPJ inválido... Digito calculado: 81", "81"},
      {docCNPJ, "00000000000000", "", kExibe, "CNPJ inválido.", ""},
      {docCNPJ, "11111111111111", "", kNada, "CNPJ inválido.", "80"},
      {docCNPJ, "191", "", kAjustar, "", "91"},
      {docCNPJ, "1122233300018", "", kNada, "CNPJ deve ter 14 dígitos. (Apenas números)", ""},
  };
  for (const auto& c : casos) Conferir(c);
}

TEST(Validador, NumericKindsMessages) {
  // Filling to full length applies to PIS and RENAVAM, but SUFRAMA and CNH stay refused even with
  // kAjustar. For CNH 547527720 the first sum is 219, which leaves 10 modulo 11, so the first
  // digit is 0; the second sum is 171, which leaves 6, and 6-2 = 4. That makes "04" right, and the
  // row ending in "06" is what would pass without the correction. CNH messages show no digit, even
  // with kExibe.
  const Caso casos[] = {
      {docUF, "SP", "", kNada, "", ""},
      {docUF, "ex", "", kNada, "", ""},  // normalisation upper-cases the document
      {docUF, "XX", "", kNada, "UF inválido: XX", ""},
      {docNumCheque, "1234560", "", kNada, "", "0"},
      {docNumCheque, "1234561", "", kExibe, "Número de Cheque inválido... Dígito correto: 0", "0"},
      {docNumCheque, "12a4561", "", kNada, "Digite apenas os números do Cheque", ""},
      {docNumCheque, "0", "", kNada, "", "0"},  // no length required
      {docPIS, "120.56412.54-5", "", kNada, "", "5"},
      {docPIS, "12056412547", "", kExibe, "PIS inválido... Dígito calculado: 5", "5"},
      {docPIS, "2345678900", "", kNada, "PIS deve ter 11 dígitos. (Apenas números)", ""},
      {docPIS, "1234567890", "", kAjustar, "PIS inválido.", "7"},  // 01234567890
      {docSuframa, "200106023", "", kNada, "", "3"},
      {docSuframa, "2001060239", "", kNada, "", "3"},  // characters after the 9th are not examined
      {docSuframa, "200106024", "", kExibe, "Número SUFRAMA inválido. Dígito calculado: 3", "3"},
      {docSuframa, "20010602", "", kAjustar, "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)", ""},
      {docGTIN, "7891000315507", "", kNada, "", "7"},
      {docGTIN, "7891000315508", "", kExibe, "Código GTIN inválido. Dígito calculado: 7", "7"},
      {docGTIN, "7891000315508", "", kNada, "Código GTIN inválido.", "7"},
      {docGTIN, "78910003155", "", kNada, "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.", ""},
      {docGTIN, "SEM GTIN", "", kNada, "Código GTIN inválido, o código GTIN deve conter somente números.", ""},
      {docRenavam, "00639884962", "", kNada, "", "2"},
      {docRenavam, "639884962", "", kAjustar, "", "2"},
      {docRenavam, "639884962", "", kNada, "RENAVAM deve ter 11 dígitos. (Apenas números)", ""},
      {docRenavam, "00639884963", "", kExibe, "RENAVAM inválido... Dígito calculado: 2", "2"},
      {docCNH, "94580730242", "", kNada, "", ""},
      {docCNH, "54752772004", "", kNada, "", ""},  // first remainder 10: second digit corrected by -2
      {docCNH, "54752772006", "", kExibe, "C.N.H. Inválida !!", ""},
      {docCNH, "11111111111", "", kNada, "C.N.H. não deve conter números repetidos !", ""},
      {docCNH, "9458073024", "", kAjustar, "C.N.H. deve ter 11 dígitos. (Apenas números)", ""},
  };
  for (const auto& c : casos) Conferir(c);
}

// Payment cards follow the Luhn rule for every length: a valid 15-digit card
// (weights from the right) passes.
TEST(Validador, CardNumbers) {
  // In 378282246310005 every second digit is doubled, starting next to the check digit, and the
  // digits of two-digit products are added. The sum is 55, so the check digit is 5, which brings
  // it to 60. Counting from the left would double the wrong digits in a number of odd length.
  // Blanks are not removed, so a card number typed in groups is refused.
  const Caso casos[] = {
      {docCartaoCredito, "4111 1111 1111 1111", "", kNada, "Cartão deve ter apenas Números", ""},
      {docCartaoCredito, "4111111111111111", "", kNada, "", "1"},
      {docCartaoCredito, "378282246310005", "", kNada, "", "5"},
      {docCartaoCredito, "4111111111111112", "", kExibe, "Numero do Cartão Inválido... Dígito calculado: 1", "1"},
      {docCartaoCredito, "0", "", kNada, "", "0"},
  };
  for (const auto& c : casos) Conferir(c);
}

TEST(Validador, PostalCodes) {
  // With no complement any range of the table may match; with one, the code must lie in a range of
  // that state. The state must be in upper case, since only blanks around it are removed. The last
  // row is filled to 01310100 before the lookup.
  const Caso casos[] = {
      {docCEP, "01310-100", "", kNada, "", ""},
      {docCEP, "01310-100", "SP", kNada, "", ""},
      {docCEP, "01310-100", " SP ", kNada, "", ""},  // complement trimmed first
      {docCEP, "01310-100", "RJ", kNada, "CEP inválido para RJ !", ""},
      {docCEP, "01310-100", "sp", kNada, "UF inválido: sp", ""},
      {docCEP, "00999999", "", kNada, "CEP inválido !", ""},  // below the first row
      {docCEP, "78900000", "", kNada, "CEP inválido !", ""},  // between the MT and MS rows
      {docCEP, "78900000", "MT", kNada, "CEP inválido para MT !", ""},
      {docCEP, "78900000", "MS", kNada, "CEP inválido para MS !", ""},
      {docCEP, "76800000", "RO", kNada, "", ""},  // the RO row follows the MT row
      {docCEP, "69400000", "AM", kNada, "", ""},  // second AM row
      {docCEP, "1310100", "", kNada, "CEP deve ter 8 dígitos. (Apenas números)", ""},
      {docCEP, "1310100", "SP", kAjustar, "", ""},
  };
  for (const auto& c : casos) Conferir(c);

  TVstValidador v;
  v.TipoDocto = docCEP;
  v.SetDocumento("20040-020");
  v.Complemento = "  RJ ";
  EXPECT_TRUE(v.Validar());
  // Validar writes the trimmed state back into the public field, so callers see the changed value
  // afterwards.
  EXPECT_EQ(v.Complemento, "RJ");
}

TEST(Validador, EmailAddresses) {
  const char* const invalido = "e-mail inválido!";
  const Caso casos[] = {
      {docEmail, "fulano@empresa.com.br", "", kNada, "", ""},
      {docEmail, "a-b.c/d@x.com", "", kNada, "", ""},  // "./-" are not dropped from addresses
      {docEmail, "a@b.com", "", kNada, "e-mail não pode conter menos do que 8 caracteres!", ""},
      {docEmail, " fulano@empresa.com", "", kNada, invalido, ""},  // untrimmed text is read
      {docEmail, "fulano@empresa.com ", "", kNada, invalido, ""},
      {docEmail, "fulanoempresa.com", "", kNada, invalido, ""},
      {docEmail, "fu@lano@empresa.com", "", kNada, invalido, ""},
      {docEmail, "fulano@empresacom", "", kNada, invalido, ""},
      {docEmail, "fulano.x@empresacom", "", kNada, invalido, ""},  // no "." after the "@"
      {docEmail, "fulano@empresa..com", "", kNada, invalido, ""},
      {docEmail, ".fulano@empresa.com", "", kNada, invalido, ""},
      {docEmail, "fulano@empresa.com.", "", kNada, invalido, ""},
      {docEmail, "@fulanoempresa.com", "", kNada, invalido, ""},
      {docEmail, "fulano.@empresa.com", "", kNada, invalido, ""},
      {docEmail, "fulano@.empresa.com", "", kNada, invalido, ""},
      {docEmail, "joão@empresa.com", "", kNada, invalido, ""},
      {docEmail, "fulano+1@empresa.com", "", kNada, invalido, ""},
      {docEmail, "fulano\\x@empresa.com", "", kNada, invalido, ""},
      {docEmail, "fulano\u02DC@empresa.com", "", kNada, invalido, ""},
      {docEmail, "fulano\u00BA@empresa.com", "", kNada, invalido, ""},
      {docEmail, "fulan\u00B2@empresa.com", "", kNada, invalido, ""},
      {docEmail, "   ", "", kNada, "E-Mail não pode ser vazio.", ""},
  };
  for (const auto& c : casos) Conferir(c);
}

TEST(Validador, GtinPrefixes) {
  // The check digit is tested before the prefix, so 7891000315508 gets the ordinary GTIN message
  // although 789 is listed. 1400000000007 has a correct digit (1 + 4*3 = 13, so 7) and therefore
  // reaches the prefix lookup. A 12-digit code is read as if a zero stood in front: 036... becomes
  // 0036..., hence prefix 003.
  const Caso casos[] = {
      {docPrefixoGTIN, "7891000315507", "", kNada, "", "7"},   // 789 Brasil
      {docPrefixoGTIN, "036000291452", "", kNada, "", "2"},    // GTIN-12: prefix 003 (GS1 US)
      {docPrefixoGTIN, "78912342", "", kNada, "", "2"},        // GTIN-8 read at characters 7 to 9
      {docPrefixoGTIN, "17891000315504", "", kNada, "", "4"},  // GTIN-14: indicator digit skipped
      {docPrefixoGTIN, "1400000000007", "", kNada, "Prefixo \"140\" do GTIN \"1400000000007\" informado inválido", "7"},
      {docPrefixoGTIN, "00000000", "", kNada, "Prefixo do código GTIN inválido!", "0"},
      {docPrefixoGTIN, "7891000315508", "", kNada, "Código GTIN inválido.", "7"},
      {docPrefixoGTIN, "", "", kNada, "Prefixo do Código GTIN não pode ser vazio.", ""},
  };
  for (const auto& c : casos) Conferir(c);
  // The message quotes the document as supplied.
  EXPECT_EQ(ValidarDocumento(docPrefixoGTIN, " 140.0000000007"),
            "Prefixo \"140\" do GTIN \" 140.0000000007\" informado inválido");
  // These two counts pin the size of the lookup tables, so a row added or lost by accident shows
  // up here.
  EXPECT_EQ(PrefixosGTIN().size(), 127u);
  EXPECT_EQ(FaixasCEP().size(), 30u);
}

// ---- the component's behaviour ---------------------------------------------

TEST(Validador, EmptyDocumentPerKind) {
  // The names stand in the order of the enumeration, because the loop uses the kind's number as
  // the index.
  const char* const nomes[] = {"CPF", "CNPJ", "UF", "Inscrição Estadual", "Número de Cheque", "PIS", "CEP",
                               "Número de Cartão", "SUFRAMA", "GTIN", "Renavam", "E-Mail",
                               "Carteira Nacional de Habilitação", "Prefixo do Código GTIN"};
  for (int t = docCPF; t <= docPrefixoGTIN; ++t) {
    const auto tipo = static_cast<TVstValTipoDocto>(t);
    // Addresses are only trimmed; every other kind also drops "./-".
    EXPECT_EQ(ValidarDocumento(tipo, tipo == docEmail ? " \t " : " ./- "),
              std::string(nomes[t]) + " não pode ser vazio.");
  }
  // A kind outside the enumeration: the generic name for an empty document,
  // an exception otherwise.
  TVstValidador v;
  // The fourteen names above have indexes 0 to 13, so 14 is the first value past them. Emptiness
  // is tested before the kind is looked at, which is why this first call returns false instead of
  // throwing.
  v.TipoDocto = static_cast<TVstValTipoDocto>(14);
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.Mensagem(), "Documento não pode ser vazio.");
  v.SetDocumento("123");
  try {
    v.Validar();
    ADD_FAILURE() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "Tipo de documento informado inválido!");
  }
}

TEST(Validador, EventsExceptionsAndEmptyAllowed) {
  TVstValidador v;
  std::vector<std::string> eventos;
  // The handler stores every message in a local list, so the test can count calls as well as read
  // texts.
  v.OnMsgErro = [&](std::string m) { eventos.push_back(std::move(m)); };
  v.TipoDocto = docInscEst;
  // No document was ever set, so the validator holds an empty one. With this switch on it passes,
  // and the event stays silent.
  v.PermiteVazio = true;
  EXPECT_TRUE(v.Validar());
  EXPECT_TRUE(eventos.empty());

  v.PermiteVazio = false;
  EXPECT_FALSE(v.Validar());
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0], "Inscrição Estadual não pode ser vazio.");

  v.TipoDocto = docCPF;
  v.SetDocumento("52998224724");
  // From here a failed check throws instead of returning false, with the same text that the event
  // receives.
  v.RaiseExcept = true;
  try {
    v.Validar();
    ADD_FAILURE() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "CPF inválido.");
  }
  EXPECT_EQ(eventos.size(), 2u);  // the event runs before the exception
  // A valid document neither throws nor calls the event, even with RaiseExcept still on.
  v.SetDocumento("52998224725");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(eventos.size(), 2u);
}

TEST(Validador, DocumentoSetterAndNormalisation) {
  TVstValidador v;
  EXPECT_EQ(v.IgnorarChar, "./-");
  v.SetDocumento("529.982.247-25");
  // Setting a new document discards earlier results, and this text stands in until Validar runs.
  // DocumentoLimpo does not depend on that call.
  EXPECT_EQ(v.Mensagem(), "Função Validar não foi chamada");
  EXPECT_EQ(v.DocumentoLimpo(), "52998224725");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.Mensagem(), "");
  EXPECT_EQ(v.DigitoCalculado(), "25");

  // Because of this, setting the same text again does not mark the document as unchecked.
  v.SetDocumento("529.982.247-25");  // same value: results kept
  EXPECT_EQ(v.Mensagem(), "");
  EXPECT_EQ(v.DigitoCalculado(), "25");

  v.SetDocumento(" ab 1-2 ");  // upper-cased, trimmed, inner blanks kept
  EXPECT_EQ(v.Mensagem(), "Função Validar não foi chamada");
  EXPECT_EQ(v.DigitoCalculado(), "");
  EXPECT_EQ(v.DocumentoLimpo(), "AB 12");

  // The new set replaces the default one instead of adding to it. Blanks are now dropped, but "."
  // and "-" stay, so the punctuated number below has 14 characters and fails on length.
  v.IgnorarChar = " ";
  v.SetDocumento("529 982 247 25");
  EXPECT_TRUE(v.Validar());
  v.SetDocumento("529.982.247-25");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.Mensagem(), "CPF deve ter 11 dígitos. (Apenas números)");

  // The left-filled number is what the rule examined.
  v.IgnorarChar = "./-";
  v.AjustarTamanho = true;
  v.SetDocumento("191");
  EXPECT_TRUE(v.Validar());
  // Validar stores the filled number, so DocumentoLimpo after the call can be longer than the text
  // supplied.
  EXPECT_EQ(v.DocumentoLimpo(), "00000000191");

  // E-mail addresses are only trimmed.
  v.TipoDocto = docEmail;
  v.SetDocumento(" fulano.de-tal@x.com ");
  // The letters keep their case too, unlike in the other kinds.
  EXPECT_EQ(v.DocumentoLimpo(), "fulano.de-tal@x.com");
}

TEST(Validador, ModuleFunctions) {
  EXPECT_EQ(ValidarGTINMsg("7891000315507"), "");
  EXPECT_EQ(ValidarGTINMsg("7891000315508"), "Código GTIN inválido.");
  EXPECT_EQ(ValidarIEMsg("110.042.490.114", "SP"), "");
  // The message names the state and then adds the reason from its rule. The weighted sum for the
  // last digit is 125, which leaves 4 modulo 11, so the number must end in 4.
  EXPECT_EQ(ValidarIEMsg("110.042.490.115", "SP"), "Insc.Estadual inválida para SP Dígito verificador inválido.");
  EXPECT_TRUE(ValidarIE("110042490114", "SP"));
  EXPECT_FALSE(ValidarIE("", "SP"));
  // The word is accepted in place of a number, while an empty text is not.
  EXPECT_TRUE(ValidarIE("ISENTO", "SP"));
  // AjustarTamanho is off in the module functions.
  EXPECT_EQ(ValidarDocumento(docCPF, "191"), "CPF deve ter 11 dígitos. (Apenas números)");
}

}  // namespace
