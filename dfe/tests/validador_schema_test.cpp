// The compiled schema validator against libxml2's: its patterns against
// xmlRegexpExec, and its "valid" against libxml2's verdict on every signed
// document of the tests, the fuzz corpora and thousands of mutations of the
// valid ones. Saying "valid" where libxml2 says "invalid" is the fault that
// must never happen.
#include <gtest/gtest.h>
#include <libxml/xmlregexp.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dfe/backends/validador_schema.h"
#include "dfe/backends/xml_lib.h"
#include "ssl_xmlsign_test_util.h"

namespace {

namespace fs = std::filesystem;
using dfe::xmllib::TPadraoXsd;
using vst_test::LerArquivo;

// Order matters for these three: they are initialised from top to bottom, and the two below are
// built from this one.
const std::string kSchemas = std::string(VST_SCHEMAS_DIR);
const std::string kNFe = kSchemas + "/ve400/nfe_v4.00.xsd";
const std::string kMDFe = kSchemas + "/mdfe_v3.00.xsd";

// Maps the name of a document's root element to the schema that judges it. A root that is not a
// key has no schema here, and the corpus test passes such documents over.
const std::map<std::string, std::string>& SchemaDaRaiz() {
  static const std::map<std::string, std::string> m = {
      {"NFe", kNFe},
      {"MDFe", kMDFe},
      {"inutNFe", kSchemas + "/ve400/inutNFe_v4.00.xsd"},
      {"evento", kSchemas + "/ve400/eventoCancNFe_v1.00.xsd"},
      {"eventoMDFe", kSchemas + "/eventoMDFe_v3.00.xsd"},
      {"nfeProc", kSchemas + "/ve400/procNFe_v4.00.xsd"},
      {"mdfeProc", kSchemas + "/procMDFe_v3.00.xsd"},
  };
  return m;
}

// Name of the first element, prefix included, found by skipping each '<' that opens a declaration
// or a comment. With `<?xml version="1.0"?><NFe xmlns="...">` the first '<' is followed by '?', so
// the search goes on and the name ends at the space: "NFe". Text without an element gives an empty
// string, which is no key of SchemaDaRaiz.
std::string Raiz(const std::string& xml) {
  size_t i = 0;
  while ((i = xml.find('<', i)) != std::string::npos && (xml[i + 1] == '?' || xml[i + 1] == '!')) ++i;
  if (i == std::string::npos) return {};
  size_t f = i + 1;
  while (f < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[f])) || xml[f] == ':')) ++f;
  return xml.substr(i + 1, f - i - 1);
}

// libxml2's verdict through the cached schema, as Validar asks it.
bool ValidoLibXml2(const dfe::xmllib::TSchemaXml& schema, const std::string& xml) {
  // The context holds the state of one validation, so each call makes and frees its own while the
  // schema itself is shared.
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema.Schema());
  // The empty handler swallows the messages. Most texts given here are meant to be refused, and
  // libxml2 would otherwise report each error on the console.
  xmlSchemaSetValidStructuredErrors(vctx, [](void*, xmlErrorPtr) {}, nullptr);
  bool valido = false;
  const auto falha = dfe::xmllib::ValidarTexto(xml, vctx, valido);
  xmlSchemaFreeValidCtxt(vctx);
  // A text that could not be read counts as invalid, whatever `valido` was left at.
  return falha == dfe::xmllib::TFalhaLeitura::Nenhuma && valido;
}

// Loads a schema and marks the test as failed when that does not work. ASSERT_TRUE cannot be used
// in a function that returns a value, so the run goes on and callers must still check for null.
std::shared_ptr<const dfe::xmllib::TSchemaXml> Schema(const std::string& arquivo) {
  dfe::xmllib::TFalhaSchema falha{};
  auto s = dfe::xmllib::SchemaDoArquivo(arquivo, falha);
  EXPECT_TRUE(s) << arquivo;
  return s;
}

// ---------------------------------------------------------------------------
// Patterns

std::vector<std::string> TodosOsPadroes() {
  // The set drops patterns that several schemas share and gives them a fixed order. The order
  // matters: one seeded generator runs through all patterns, so another order would give each of
  // them other texts.
  std::set<std::string> todos;
  for (const auto& [raiz, arquivo] : SchemaDaRaiz()) {
    auto s = Schema(arquivo);
    // A schema without a compiled form adds no patterns. The minimum count asserted by the pattern
    // test catches the case where too many drop out.
    if (s && s->Compilado())
      for (const std::string& p : dfe::xmllib::PadroesDoSchema(*s->Compilado())) todos.insert(p);
  }
  return {todos.begin(), todos.end()};
}

// Whether the text could be a value in a parsed document: well-formed
// UTF-8 of XML characters.
bool TextoXml(const std::string& t) {
  // ProximoCodigo moves `i` past the character it reads, so the loop has no step of its own. It
  // returns false on malformed UTF-8, which the byte-wise changes of the pattern test do produce.
  for (size_t i = 0; i < t.size();) {
    uint32_t cp = 0;
    if (!dfe::xmllib::ProximoCodigo(t, i, cp)) return false;
    if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF)
      return false;
  }
  return true;
}

// Characters around every literal and range end of the pattern, and a few others.
std::vector<std::string> Alfabeto(const std::string& padrao) {
  // These are tried with every pattern: common characters, blanks, and code points that take two,
  // three and four bytes in UTF-8.
  std::set<uint32_t> cps = {'0', '9', 'a', 'Z', ' ', '.', ',', '-', '\t', '\n', 0xE9, 0xFF, 0x100,
                            0x660, 0x2028, 0xFFFD, 0x10000};
  for (size_t i = 0; i < padrao.size();) {
    uint32_t cp = 0;
    if (!dfe::xmllib::ProximoCodigo(padrao, i, cp)) break;
    // For `[0-9]` the '0' brings in '/' and '1', and the '9' brings in '8' and ':'. The characters
    // just outside a range are where an off-by-one in the automaton would show. Syntax characters
    // such as '[' get the same treatment, which does no harm.
    cps.insert(cp);
    // The guard keeps the unsigned subtraction from wrapping at zero and from adding control
    // characters below the blank.
    if (cp > 0x20) cps.insert(cp - 1);
    cps.insert(cp + 1);
  }
  std::vector<std::string> r;
  for (uint32_t cp : cps) {
    // Drops most control characters, the surrogates, which have no UTF-8 form, and anything past
    // the last code point, which `cp + 1` can reach.
    if (cp < 0x9 || (cp > 0xD && cp < 0x20) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      continue;
    std::string s;
    // Encodes the code point as UTF-8 by hand. 0xE9 takes the two-byte branch: 0xC0 | 3 is 0xC3
    // and 0x80 | 0x29 is 0xA9.
    if (cp < 0x80) s += static_cast<char>(cp);
    else if (cp < 0x800) { s += static_cast<char>(0xC0 | (cp >> 6)); s += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) { s += static_cast<char>(0xE0 | (cp >> 12)); s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); s += static_cast<char>(0x80 | (cp & 0x3F)); }
    else { s += static_cast<char>(0xF0 | (cp >> 18)); s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)); s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); s += static_cast<char>(0x80 | (cp & 0x3F)); }
    r.push_back(s);
  }
  return r;
}

// Walks the pattern to build strings it likely accepts: literal characters,
// a character of each class, repetitions at their bounds.
std::string Exemplo(const std::string& p, std::mt19937& rng) {
  std::string out;
  size_t i = 0;
  // The last atom written, which a following quantifier repeats. After a group this is only the
  // group's last atom, so "(ab)*c" can give "abbc", which the pattern refuses. That is acceptable
  // because no caller assumes the result matches; both engines are simply asked about it.
  std::string ultimo;
  // The atom has already been written once, so n repetitions add n - 1 copies, and n of 0 or 1
  // adds nothing. "x{0}" therefore still yields "x".
  auto repetir = [&](int n) {
    std::string u = ultimo;
    for (int k = 1; k < n; ++k) out += u;
  };
  while (i < p.size()) {
    const char c = p[i];
    if (c == '[') {
      const size_t f = p.find(']', i + 1);
      std::string dentro = p.substr(i + 1, f - i - 1);
      // A negated class gives '#', which is outside sets such as `[^0-9]`.
      if (!dentro.empty() && dentro[0] == '^') ultimo = "#";
      else if (dentro.size() >= 3 && dentro[1] == '-') ultimo = std::string(1, static_cast<char>(dentro[0] + static_cast<char>(rng() % 2)));
      else if (dentro.rfind("\\d", 0) == 0) ultimo = std::to_string(rng() % 10);
      else ultimo = dentro.substr(0, 1);
      out += ultimo;
      i = f + 1;
    } else if (c == '\\') {
      // `\d` becomes a random digit; any other escape stands for the character after the
      // backslash, so `\.` gives ".".
      ultimo = p[i + 1] == 'd' ? std::to_string(rng() % 10) : std::string(1, p[i + 1]);
      out += ultimo;
      i += 2;
    } else if (c == '{') {
      const size_t f = p.find('}', i);
      const std::string q = p.substr(i + 1, f - i - 1);
      // atoi stops at the comma, so "2,4" gives n = 2.
      const int n = std::atoi(q.c_str());
      const size_t v = q.find(',');
      // The upper bound: "{8}" has no comma and gives m = n = 8, "{2,4}" gives 4, and the open
      // "{2,}" is cut off at n + 3 = 5.
      int m = v == std::string::npos ? n : (v + 1 < q.size() ? std::atoi(q.c_str() + v + 1) : n + 3);
      // Picks a count from n to m inclusive. For "{2,4}" that is 2 + rng() % 3, so 2, 3 or 4. With
      // m equal to n the generator is not used, which also avoids a modulo by zero.
      repetir(static_cast<int>(n + (m > n ? rng() % static_cast<unsigned>(m - n + 1) : 0)));
      i = f + 1;
    } else if (c == '|') {
      // Half of the time the text built so far is the result and the walk ends; otherwise it is
      // thrown away and the next branch starts. Groups are not tracked, so text before or after a
      // group may be lost as well.
      if (rng() % 2) break;
      out.clear();
      ++i;
    } else if (c == '(' || c == ')' || c == '?' || c == '*' || c == '+') {
      // Adds one more copy in one case out of three, since counts 0 and 1 add nothing. A '?'
      // leaves the atom in place.
      if (c == '+' || c == '*') repetir(static_cast<int>(rng() % 3));
      ++i;
    } else {
      // Takes a literal as a whole code point, so that a quantifier after an accented letter
      // repeats the letter and not its last byte.
      size_t j = i;
      uint32_t cp = 0;
      if (!dfe::xmllib::ProximoCodigo(p, j, cp)) break;
      ultimo = p.substr(i, j - i);
      out += ultimo;
      i = j;
    }
  }
  return out;
}

TEST(PadraoXsd, AgreesWithLibxml2RegexOnAGeneratedCorpus) {
  std::vector<std::string> padroes = TodosOsPadroes();
  // Guards against an empty run: if the schemas failed to load or to compile, the loop below would
  // have little to compare and would pass.
  ASSERT_GT(padroes.size(), 90u);
  // The constructs the schemas do not happen to hold.
  for (const char* p : {"a|b|", "(ab)*c", "[^0-9]{2,3}", "[a-c\\-x]+", ".{2}", "(a|bc){0,2}d?",
                        "[\\^\\]]", "x{0}", "[A-Z]{1,3}(\\.[0-9]+)*", "\\.\\*\\+\\?\\(\\)\\{\\}\\|\\\\",
                        "[\\n\\r\\t]+", "[ -~]{0,5}"})
    padroes.push_back(p);

  // A fixed seed, so a failing text turns up again on the next run.
  std::mt19937 rng(20261228);
  size_t proprios = 0, casos = 0, aceitos = 0, soDeles = 0;
  for (const std::string& p : padroes) {
    SCOPED_TRACE(p);
    const TPadraoXsd padrao(p);
    xmlRegexpPtr re = xmlRegexpCompile(reinterpret_cast<const xmlChar*>(p.c_str()));
    ASSERT_NE(re, nullptr);
    if (padrao.Proprio()) ++proprios;
    std::vector<std::string> textos = {""};
    for (int k = 0; k < 30; ++k) textos.push_back(Exemplo(p, rng));
    // Walks of our automaton to accepting states: every one must be a
    // text libxml2 accepts as well.
    const std::vector<std::string> aceitosPorNos = padrao.Exemplos(120, static_cast<uint32_t>(rng()));
    // Texts taken from the automaton itself test the dangerous direction most directly: each is
    // accepted by us, so a path that the pattern does not allow shows up as a refusal by libxml2.
    textos.insert(textos.end(), aceitosPorNos.begin(), aceitosPorNos.end());
    const std::vector<std::string> alfabeto = Alfabeto(p);
    // The length is taken before the loop because the loop appends to the same vector. Reading
    // size() each time would change the changed texts again and never end. Each text is also
    // copied first, since appending can move the vector's storage.
    const size_t n = textos.size();
    for (size_t k = 0; k < n; ++k) {
      // Each example once more with one character changed, removed or added.
      std::string t = textos[k];
      if (!t.empty()) {
        std::string x = t;
        // Replaces one byte with the first byte of a character from the alphabet. This can break a
        // multi-byte sequence, as can the cuts below; TextoXml then leaves the text out, since no
        // parsed document could hold it.
        x[rng() % x.size()] = alfabeto[rng() % alfabeto.size()][0];
        textos.push_back(x);
        textos.push_back(t.substr(1));
        textos.push_back(t.substr(0, t.size() - 1));
      }
      textos.push_back(t + alfabeto[rng() % alfabeto.size()]);
      textos.push_back(alfabeto[rng() % alfabeto.size()] + t);
    }
    // Random texts of up to 19 characters, for shapes that are not near any example.
    for (int k = 0; k < 100; ++k) {
      std::string t;
      const int tam = static_cast<int>(rng() % 20);
      for (int j = 0; j < tam; ++j) t += alfabeto[rng() % alfabeto.size()];
      textos.push_back(t);
    }
    for (const std::string& t : textos) {
      if (!TextoXml(t)) continue;
      // xmlRegexpExec returns 1 for a match, 0 for none and a negative number on error, so an
      // error counts as a refusal.
      const bool deles = xmlRegexpExec(re, reinterpret_cast<const xmlChar*>(t.c_str())) == 1;
      const bool nosso = padrao.Casa(t);
      // libxml2's counters accept some texts outside the language (an
      // alternative of {8} and {10} takes 17 characters): we leave those to it.
      ASSERT_FALSE(nosso && !deles) << "\"" << t << "\"";
      // Texts only libxml2 accepts are counted and not failed at once: refusing too much costs a
      // slower second check, while accepting too much gives a wrong verdict.
      soDeles += deles && !nosso;
      ++casos;
      aceitos += deles;
    }
    xmlRegFreeRegexp(re);
  }
  // Every schema pattern runs on our own automaton, and the corpus holds
  // accepted strings as well as refused ones.
  EXPECT_EQ(proprios, padroes.size());
  // More than a tenth must be accepted, or the comparison would be mostly of refusals, where two
  // engines agree easily.
  EXPECT_GT(aceitos, casos / 10);
  // Limits the tolerated difference to under one percent, so an automaton that refuses nearly
  // everything cannot pass.
  EXPECT_LT(soDeles, casos / 100);
}

// Patterns the automaton does not take on must still be answered, by handing them to libxml2. The
// expected values in the table are libxml2's answers.
TEST(PadraoXsd, ConstructsOutsideTheSubsetRunOnLibxml2) {
  struct Caso {
    const char* padrao;
    const char* texto;
    bool casa;
  } casos[] = {
      {"\\p{Lu}+", "ABC", true},     {"\\p{Lu}+", "abc", false}, {"[a-z-[aeiou]]+", "bcd", true},
      {"[a-z-[aeiou]]+", "bad", false}, {"[^\\d]", "x", true},    {"\\w+", "abc", true},
      {"\\d", "\xD9\xA1", true},  // an Arabic-Indic digit is a \d for libxml2
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.padrao);
    const TPadraoXsd p(c.padrao);
    // `\d` is the exception in the table: it may run on the automaton, so its row is not required
    // to fall back.
    if (std::string(c.padrao) != "\\d") {
      EXPECT_FALSE(p.Proprio());
    }
    if (p.Proprio()) continue;  // \d runs on our own, as 0-9: stricter, never wrong
    EXPECT_EQ(p.Casa(c.texto), c.casa);
  }
  // Fixes the answer for `\d`: our digits are 0-9 alone, although the table records that libxml2
  // takes this character.
  EXPECT_FALSE(TPadraoXsd("\\d").Casa("\xD9\xA1"));
}

// ---------------------------------------------------------------------------
// Documents

struct TElemento {
  // Offsets into the text, each range ending one past its last byte. For `<a>12</a>` they are 0,
  // 3, 5 and 9: the tag's '<', the end of the opening tag, the '<' of the closing tag and the end
  // of the element. For a self-closed element the last three are equal.
  size_t inicio, fimAbertura, inicioFechamento, fim;
  std::string nome;
  // True until a child element is found inside.
  bool folha;
  // Index of the parent in the same vector, or -1 for the root. An index stays valid while the
  // vector grows; a pointer would not.
  int pai;
};

// The elements of a simple document (no comments or CDATA): positions of
// the tags, in document order.
std::vector<TElemento> Elementos(const std::string& xml) {
  std::vector<TElemento> r;
  std::vector<int> pilha;
  size_t i = 0;
  while ((i = xml.find('<', i)) != std::string::npos) {
    // A declaration, comment or CDATA section anywhere empties the whole result. Mutacoes then has
    // nothing to change, and the document is compared only as it stands.
    if (xml.compare(i, 2, "<?") == 0 || xml.compare(i, 2, "<!") == 0) return {};
    const size_t f = xml.find('>', i);
    if (f == std::string::npos) return {};
    if (xml[i + 1] == '/') {
      if (pilha.empty()) return {};
      // Tags close in the reverse order of opening, so the closing tag belongs to the element on
      // top of the stack. Its name is not compared.
      TElemento& e = r[static_cast<size_t>(pilha.back())];
      e.inicioFechamento = i;
      e.fim = f + 1;
      pilha.pop_back();
    } else {
      size_t n = i + 1;
      while (n < f && !std::isspace(static_cast<unsigned char>(xml[n])) && xml[n] != '/') ++n;
      // The closing offsets are provisional: a self-closed element keeps them, any other gets its
      // real ones when its closing tag is met.
      TElemento e{i, f + 1, f + 1, f + 1, xml.substr(i + 1, n - i - 1), true,
                  pilha.empty() ? -1 : pilha.back()};
      if (!pilha.empty()) r[static_cast<size_t>(pilha.back())].folha = false;
      r.push_back(e);
      if (xml[f - 1] != '/') pilha.push_back(static_cast<int>(r.size()) - 1);
    }
    i = f + 1;
  }
  // Anything left on the stack was never closed, and its offsets would be wrong, so nothing is
  // returned.
  return pilha.empty() ? r : std::vector<TElemento>{};
}

// Replaces the bytes from `ini` up to but not including `fim`. Equal positions make it an
// insertion, and an empty `por` makes it a removal.
std::string Substituir(const std::string& s, size_t ini, size_t fim, const std::string& por) {
  return s.substr(0, ini) + por + s.substr(fim);
}

// Mutations of a valid document: what a writer's fault or a hand edit would do.
std::vector<std::string> Mutacoes(const std::string& xml, std::mt19937& rng) {
  // Every mutation starts again from the unchanged text, so these offsets hold for all of them.
  // Some results are still valid, which is wanted: both validators are asked and no verdict is
  // presumed.
  const std::vector<TElemento> els = Elementos(xml);
  std::vector<std::string> r;
  const std::vector<std::string> valores = {"", " ", "X", "1", "0", "00", "-1", "1.0", "1.234",
                                            "0.00", "1,00", "é", "2024-13-01", "  a  ", "&amp;",
                                            "&#10;", "&#x41;", "a\tb", "9999999999999999"};
  for (size_t k = 0; k < els.size(); ++k) {
    const TElemento& e = els[k];
    const std::string inteiro = xml.substr(e.inicio, e.fim - e.inicio);
    // The root has no siblings and no parent to move within, so these changes are for inner
    // elements only.
    if (e.pai >= 0) {
      r.push_back(Substituir(xml, e.inicio, e.fim, ""));                 // removed
      r.push_back(Substituir(xml, e.inicio, e.inicio, inteiro));         // duplicated
      r.push_back(Substituir(xml, e.inicio, e.inicio, "<naoExiste>1</naoExiste>"));
      // Swapped with the next sibling, or moved to the front of its parent.
      for (size_t j = k + 1; j < els.size(); ++j) {
        // The elements are in document order, so the first later one with the same parent is the
        // next sibling. Descendants of this element come in between and are passed over by the
        // parent check.
        if (els[j].pai == e.pai && els[j].inicio >= e.fim) {
          const std::string outro = xml.substr(els[j].inicio, els[j].fim - els[j].inicio);
          r.push_back(xml.substr(0, e.inicio) + outro + xml.substr(e.fim, els[j].inicio - e.fim) +
                      inteiro + xml.substr(els[j].fim));
          break;
        }
      }
      const TElemento& pai = els[static_cast<size_t>(e.pai)];
      // Removing first is safe because the parent's opening tag ends at or before this element, so
      // the removal does not shift that offset. Moving a first child that follows the tag directly
      // gives the same document back.
      r.push_back(Substituir(Substituir(xml, e.inicio, e.fim, ""), pai.fimAbertura,
                             pai.fimAbertura, inteiro));
    }
    // Namespace changes.
    r.push_back(Substituir(xml, e.inicio + 1 + e.nome.size(), e.inicio + 1 + e.nome.size(),
                           " xmlns=\"urn:outro\""));
    // An empty xmlns takes the element, and unprefixed ones inside it, out of the namespace. Where
    // the tag already declares a default namespace, the second declaration makes the text
    // ill-formed and both sides must refuse it.
    r.push_back(Substituir(xml, e.inicio + 1 + e.nome.size(), e.inicio + 1 + e.nome.size(),
                           " xmlns=\"\""));
    // Attributes added, removed, changed.
    r.push_back(Substituir(xml, e.inicio + 1 + e.nome.size(), e.inicio + 1 + e.nome.size(),
                           " novo=\"1\""));
    const std::string abertura = xml.substr(e.inicio, e.fimAbertura - e.inicio);
    // Goes through the opening tag one quoted value at a time, `q` on the opening quote and `q2`
    // on the closing one. From ` Id="a1"` come four texts: the attribute gone, `Id="a1X"`, `Id=""`
    // and `Id=" a1"`. Namespace declarations are left to the changes above.
    for (size_t q = abertura.find('"'); q != std::string::npos;) {
      const size_t q2 = abertura.find('"', q + 1);
      if (q2 == std::string::npos) break;
      size_t nomeIni = abertura.rfind(' ', q);
      if (nomeIni != std::string::npos && abertura.compare(nomeIni + 1, 5, "xmlns") != 0) {
        r.push_back(Substituir(xml, e.inicio + nomeIni, e.inicio + q2 + 1, ""));
        r.push_back(Substituir(xml, e.inicio + q2, e.inicio + q2, "X"));
        r.push_back(Substituir(xml, e.inicio + q + 1, e.inicio + q2, ""));
        r.push_back(Substituir(xml, e.inicio + q + 1, e.inicio + q + 1, " "));
      }
      q = abertura.find('"', q2 + 1);
    }
    if (e.folha) {
      // For a self-closed element this is empty, and the replacements land just after its tag.
      const std::string valor = xml.substr(e.fimAbertura, e.inicioFechamento - e.fimAbertura);
      auto trocar = [&](const std::string& v) {
        r.push_back(Substituir(xml, e.fimAbertura, e.inicioFechamento, v));
      };
      trocar(valor + valor);                    // too long
      trocar(valor + "0");
      trocar(valor + "X");
      trocar(valor + ".5");
      if (!valor.empty()) {
        trocar(valor.substr(1));                // too short
        trocar(valor.substr(0, valor.size() - 1));
        std::string v = valor;
        // May put back the same character, in which case the value does not change.
        v[rng() % v.size()] = "aZ9 .-"[rng() % 6];
        trocar(v);
      }
      trocar(valores[rng() % valores.size()]);
      trocar(valores[rng() % valores.size()]);
      // Base64 wrapped over lines, as other issuers' signatures and certificates come.
      if (valor.size() >= 16 && valor.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
                                    std::string::npos) {
        // Two ways of wrapping at 64 columns, so 150 characters become lines of 64, 64 and 22. The
        // carriage return is written as a reference because a parser turns a literal CR LF into a
        // plain line feed before the validator sees it.
        std::string linhas, comCR;
        for (size_t i = 0; i < valor.size(); i += 64) {
          linhas += "\n" + valor.substr(i, 64);
          comCR += valor.substr(i, 64) + "&#13;\n";
        }
        trocar(linhas + "\n");
        trocar(comCR);
        // `linhas` has no closing line break of its own, so the character cut off belongs to the
        // value and the last group of four is left incomplete.
        trocar(linhas.substr(0, linhas.size() - 1));  // and a character short
      }
      trocar("<x/>");                            // an element in simple content
    } else {
      r.push_back(Substituir(xml, e.fimAbertura, e.fimAbertura, "texto"));  // text in element-only content
      // Blanks between elements are allowed in element-only content. The two lines give them once
      // as a reference and once as plain indentation.
      r.push_back(Substituir(xml, e.fimAbertura, e.fimAbertura, "&#32;"));
      r.push_back(Substituir(xml, e.fimAbertura, e.fimAbertura, "\n  "));
    }
    // Renamed to the next element's name.
    if (k + 1 < els.size() && xml.compare(e.inicioFechamento, 2, "</") == 0) {
      const std::string outro = els[k + 1].nome;
      // The closing tag is renamed first because it lies further on; renaming the opening tag
      // first would shift its offset whenever the names differ in length.
      std::string m = Substituir(xml, e.inicioFechamento + 2, e.inicioFechamento + 2 + e.nome.size(), outro);
      r.push_back(Substituir(m, e.inicio + 1, e.inicio + 1 + e.nome.size(), outro));
    }
  }
  return r;
}

// Every document of the tests that a schema is named for, signed where it
// is one of ours to sign.
struct TDocumento {
  std::string xml;
  // Decides how strict the corpus test is: a document signed here must be accepted by the compiled
  // validator itself, while others may be left to libxml2.
  bool nosso;  // signed here
};

std::vector<TDocumento> Documentos() {
  std::vector<std::string> arquivos;
  for (const char* pasta : {"/dfe/tests/data/xmlsign", "/dfe/tests/data/validador", "/nfe/model/fuzz/corpus", "/mdfe/fuzz/corpus",
                            "/nfe/model/tests/data/nfe_w"})
    for (const auto& e : fs::directory_iterator(std::string(VST_SOURCE_DIR) + pasta))
      if (e.path().extension() == ".xml") arquivos.push_back(e.path().string());
  for (const auto& e : fs::directory_iterator(std::string(VST_DATA_DIR) + "/samples"))
    if (e.path().extension() == ".xml") arquivos.push_back(e.path().string());
  // Directory order is not specified. Sorting keeps the documents, and so the random changes made
  // to each, in the same sequence on each run.
  std::sort(arquivos.begin(), arquivos.end());

  // For each root, the two element names given to Assinar. The Proc roots are absent, so their
  // files are used only as they are.
  const std::map<std::string, std::pair<std::string, std::string>> assinar = {
      {"NFe", {"NFe", "infNFe"}},         {"MDFe", {"MDFe", "infMDFe"}},
      {"inutNFe", {"inutNFe", "infInut"}}, {"evento", {"evento", "infEvento"}},
      {"eventoMDFe", {"eventoMDFe", "infEvento"}}};
  auto ssl = vst_test::NovoAssinador();
  std::vector<TDocumento> docs;
  for (const std::string& a : arquivos) {
    const std::string xml = LerArquivo(a);
    // The file goes in as it is even when a signed copy follows, so unsigned and broken texts are
    // compared too.
    docs.push_back({xml, false});
    const auto it = assinar.find(Raiz(xml));
    if (it == assinar.end() || xml.find("<Signature") != std::string::npos) continue;
    // Corpus files may be too damaged to sign, and then only the text as read stays. Should
    // signing fail for a whole kind, the corpus test notices, since it asks for a valid document
    // of each kind signed here.
    try {
      docs.push_back({ssl->Assinar(xml, it->second.first, it->second.second), true});
    } catch (const std::exception&) {
    }
  }
  return docs;
}

TEST(ValidadorSchema, NFeAndMDFeSchemasCompile) {
  for (const std::string& s : {kNFe, kMDFe}) {
    SCOPED_TRACE(s);
    auto schema = Schema(s);
    ASSERT_TRUE(schema);
    // Without this check a schema that stopped compiling would go unseen, because validation would
    // still work through libxml2.
    EXPECT_NE(schema->Compilado(), nullptr);
  }
}

// A small schema of the constructs the fiscal schemas use, and texts on
// both sides of each rule: our verdict, and libxml2's, which must agree
// wherever ours says valid.
TEST(ValidadorSchema, SmallSchemaCasesAgreeWithLibxml2) {
  vst_test::TempDir dir;
  const std::string xsd = dir / "t.xsd";
  // The rules behind the cases: `cod` has two to four digits, `nome` two to five characters with
  // blanks kept, then one or two `nome` or a single `tipo`, never both. The values of `k` must
  // differ within one `u`, `livre` needs exactly one child of any name, `Id` is required and
  // `versao` may only be 1.00.
  vst_test::GravarArquivo(xsd, R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns="urn:t" targetNamespace="urn:t" elementFormDefault="qualified">
<xs:simpleType name="TCod"><xs:restriction base="xs:token"><xs:pattern value="[0-9]{2,4}"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TNome"><xs:restriction base="xs:string"><xs:whiteSpace value="preserve"/><xs:minLength value="2"/><xs:maxLength value="5"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TTipo"><xs:restriction base="xs:string"><xs:enumeration value="A"/><xs:enumeration value="B"/></xs:restriction></xs:simpleType>
<xs:element name="r"><xs:complexType><xs:sequence>
  <xs:element name="cod" type="TCod"/>
  <xs:choice><xs:element name="nome" type="TNome" maxOccurs="2"/><xs:element name="tipo" type="TTipo"/></xs:choice>
  <xs:element name="b" type="xs:base64Binary" minOccurs="0"/>
  <xs:element name="u" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="i" maxOccurs="3"><xs:complexType><xs:attribute name="k" type="xs:anyURI" use="required"/></xs:complexType></xs:element></xs:sequence></xs:complexType>
    <xs:unique name="uk"><xs:selector xpath="./*"/><xs:field xpath="@k"/></xs:unique></xs:element>
  <xs:element name="livre" minOccurs="0"><xs:complexType><xs:sequence><xs:any processContents="skip"/></xs:sequence></xs:complexType></xs:element>
</xs:sequence>
<xs:attribute name="Id" type="xs:ID" use="required"/>
<xs:attribute name="versao" type="xs:string" fixed="1.00"/>
</xs:complexType></xs:element>
</xs:schema>)");
  auto schema = Schema(xsd);
  ASSERT_TRUE(schema && schema->Compilado());
  auto doc = [](const std::string& atributos, const std::string& corpo) {
    return "<r xmlns=\"urn:t\" " + atributos + ">" + corpo + "</r>";
  };
  const std::string id = "Id=\"a1\"";
  // Two cases that are easy to misread. `QR==` is refused although `QQ==` passes: R is 17, or
  // 010001, and its low four bits lie beyond the single byte encoded, so they must be zero.
  // `ab<![CDATA[cdef]]>` is refused because the pieces make six characters together, though
  // neither piece exceeds five.
  struct Caso {
    std::string xml;
    bool valido;  // for both
  } casos[] = {
      {doc(id, "<cod>12</cod><nome>ab</nome>"), true},
      {doc(id + " versao=\"1.00\"", "<cod>1234</cod><nome>ab</nome><nome>abcde</nome>"), true},
      {doc(id, "<cod>12</cod><tipo>B</tipo><b>QUJD</b>"), true},
      {doc(id, "<cod>12</cod><tipo>B</tipo><b></b>"), true},
      {doc(id, "<cod>12</cod><tipo>B</tipo><b>QQ==</b><u><i k=\"#a\"/><i k=\"#b\"/></u>"), true},
      // Base64 wrapped over lines, as other issuers' signatures come.
      {doc(id, "<cod>12</cod><tipo>B</tipo><b>QUJD\nQUJD</b>"), true},
      {doc(id, "<cod>12</cod><tipo>B</tipo><b>\n  QUJD&#13;\n\tQQ==\n</b>"), true},
      {doc(id, "<cod>12</cod><tipo>B</tipo><b>QUJ\nD QR==</b>"), false},
      {doc(id, "<cod>12</cod><tipo>B</tipo><b>QU\nJ</b>"), false},
      {doc(id, "<cod>12</cod><tipo>A</tipo><livre><qualquer x=\"1\"><y/></qualquer></livre>"), true},
      {doc(id, "\n  <cod>12</cod>\n  <nome>a &amp;</nome>\n"), true},
      {doc(id, "<cod>12</cod><nome><![CDATA[a<b]]></nome>"), true},
      // A value in pieces is measured whole.
      {doc(id, "<cod>12</cod><nome>a<![CDATA[b]]>c</nome>"), true},
      {doc(id, "<cod>12</cod><nome>ab<![CDATA[cdef]]></nome>"), false},
      {doc(id, "<cod>12</cod><nome>ab<![CDATA[c]]>def</nome>"), false},
      {doc(id, "<cod>12</cod><nome>abc&amp;de</nome>"), false},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doc(id, "<cod>12</cod><nome>ab</nome>"), true},
      {doc(id, "<cod>1</cod><nome>ab</nome>"), false},
      {doc(id, "<cod>12345</cod><nome>ab</nome>"), false},
      {doc(id, "<cod>12</cod><nome>a</nome>"), false},
      {doc(id, "<cod>12</cod><nome>abcdef</nome>"), false},
      {doc(id, "<cod>12</cod><nome>ab</nome><nome>ab</nome><nome>ab</nome>"), false},
      {doc(id, "<cod>12</cod><nome>ab</nome><tipo>A</tipo>"), false},
      {doc(id, "<cod>12</cod><tipo>C</tipo>"), false},
      {doc(id, "<cod>12</cod>"), false},
      {doc(id, "<nome>ab</nome><cod>12</cod>"), false},
      {doc(id, "<cod>12</cod><tipo>B</tipo><b>QR==</b>"), false},
      {doc(id, "<cod>12</cod><tipo>B</tipo><b>QUJ=</b>"), false},
      {doc(id, "<cod>12</cod><tipo>B</tipo><b>QUJ</b>"), false},
      {doc(id, "<cod>12</cod><tipo>B</tipo><u><i k=\"#a\"/><i k=\"#a\"/></u>"), false},
      {doc(id, "<cod>12</cod><tipo>B</tipo><u><i/></u>"), false},
      {doc(id, "<cod>12</cod><tipo>A</tipo><livre/>"), false},
      {doc(id + " versao=\"1.0\"", "<cod>12</cod><nome>ab</nome>"), false},
      {doc("", "<cod>12</cod><nome>ab</nome>"), false},
      {doc("Id=\"1a\"", "<cod>12</cod><nome>ab</nome>"), false},
      {doc(id + " outro=\"x\"", "<cod>12</cod><nome>ab</nome>"), false},
      {doc(id, "x<cod>12</cod><nome>ab</nome>"), false},
      {doc(id, "<cod>12</cod><nome>ab<x/></nome>"), false},
      {doc(id, "<cod>12</cod><nome>ab</nome><extra/>"), false},
      {doc(id, "<cod xmlns=\"urn:outro\">12</cod><nome>ab</nome>"), false},
      {doc(id, "<cod>12</cod><nome>ab</nome"), false},
      {doc(id, "<cod>12</cod><nome>a&b</nome>"), false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.xml);
    const bool nosso = dfe::xmllib::ValidoCertamente(*schema->Compilado(), c.xml);
    // The text must parse before it is validated, as with the unfinished tag and the bare
    // ampersand at the end of the table.
    const bool deles = dfe::xmllib::LerXml(c.xml).Doc && ValidoLibXml2(*schema, c.xml);
    EXPECT_EQ(deles, c.valido);
    // Stricter than the corpus test: here the compiled validator must also accept what is valid,
    // not just avoid accepting what is not.
    EXPECT_EQ(nosso, c.valido);
  }
  // Texts the compiled validator leaves to libxml2, which takes them: a
  // token with a blank at an end, a comment.
  for (const std::string& x : {doc(id, "<cod> 12</cod><nome>ab</nome>"),
                               doc(id, "<cod>12</cod><!-- c --><nome>ab</nome>")}) {
    SCOPED_TRACE(x);
    // False means "not certain", not "invalid": the caller then has to ask libxml2, whose verdict
    // is the one on the next line.
    EXPECT_FALSE(dfe::xmllib::ValidoCertamente(*schema->Compilado(), x));
    EXPECT_TRUE(ValidoLibXml2(*schema, x));
  }
}

// Facet forms libxml2 reads its own way (it checks every length facet and
// keeps the stricter whitespace rule) are not compiled: the whole schema is
// left to libxml2. A single facet of each kind compiles.
TEST(ValidadorSchema, RepeatedFacetsAndLooserWhitespaceAreLeftToLibxml2) {
  vst_test::TempDir dir;
  struct Caso {
    const char* restricao;
    bool compila;
  } casos[] = {
      {"<xs:restriction base=\"xs:string\"><xs:minLength value=\"2\"/><xs:maxLength value=\"9\"/>"
       "<xs:whiteSpace value=\"collapse\"/></xs:restriction>", true},
      {"<xs:restriction base=\"xs:string\"><xs:maxLength value=\"2\"/><xs:maxLength value=\"9\"/></xs:restriction>", false},
      {"<xs:restriction base=\"xs:string\"><xs:minLength value=\"9\"/><xs:minLength value=\"2\"/></xs:restriction>", false},
      {"<xs:restriction base=\"xs:string\"><xs:length value=\"2\"/><xs:length value=\"3\"/></xs:restriction>", false},
      {"<xs:restriction base=\"xs:string\"><xs:whiteSpace value=\"collapse\"/>"
       "<xs:whiteSpace value=\"preserve\"/></xs:restriction>", false},
      {"<xs:restriction base=\"xs:token\"><xs:whiteSpace value=\"preserve\"/></xs:restriction>", false},
  };
  // Chosen to fall between the limits. "abc" breaks a maxLength of 2 but not one of 9, so it shows
  // whether both facets are checked. " a  b " has six characters as written and three once
  // collapsed, so it shows which whitespace rule was applied.
  const std::string textos[] = {"ab", "abc", "abcdefgh", " a  b ", "a\tb"};
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.restricao);
    // A new file name for each case, so that a schema kept from an earlier case cannot answer for
    // this one.
    const std::string xsd = dir / ("f" + std::to_string(n++) + ".xsd");
    vst_test::GravarArquivo(xsd, std::string(R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns="urn:f" targetNamespace="urn:f" elementFormDefault="qualified"><xs:element name="v"><xs:simpleType>)") +
                                     c.restricao + "</xs:simpleType></xs:element></xs:schema>");
    dfe::xmllib::TFalhaSchema falha{};
    const auto schema = dfe::xmllib::SchemaDoArquivo(xsd, falha);
    // libxml2 may itself refuse a schema with contradictory facets. That is accepted only for the
    // rows that are not expected to compile.
    if (!schema) {
      EXPECT_FALSE(c.compila) << "libxml2 refuses the schema";
      continue;
    }
    EXPECT_EQ(schema->Compilado() != nullptr, c.compila);
    auto ssl = vst_test::NovoAssinador();
    for (const std::string& t : textos) {
      const std::string xml = "<v xmlns=\"urn:f\">" + t + "</v>";
      std::string msg;
      // Asks through Validar, the entry that real callers use, so the verdict must be the same
      // whether the schema was compiled or left to libxml2.
      EXPECT_EQ(ssl->Validar(xml, xsd, msg), ValidoLibXml2(*schema, xml)) << t;
    }
  }
}

TEST(ValidadorSchema, Base64IsNeverTakenWhereLibxml2RefusesIt) {
  vst_test::TempDir dir;
  const std::string xsd = dir / "b.xsd";
  vst_test::GravarArquivo(xsd, R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns="urn:b" targetNamespace="urn:b" elementFormDefault="qualified"><xs:element name="b" type="xs:base64Binary"/></xs:schema>)");
  auto schema = Schema(xsd);
  ASSERT_TRUE(schema && schema->Compilado());
  std::mt19937 rng(64);
  // Characters of base64 and the blanks a wrapped value holds, also as references.
  const std::vector<std::string> pedacos = {"A", "Q", "g", "w", "E", "I", "B", "R", "U", "J", "D", "z", "0",
                                            "9", "+", "/", "=", " ", "\n", "\t", "&#13;", "&#10;", "&#9;",
                                            "&#x20;", "  ", "\n ", "*", "_"};
  size_t aceitos = 0, aceitosComBrancos = 0;
  for (int k = 0; k < 6000; ++k) {
    std::string v;
    // Up to 14 pieces, enough for several groups of four and short enough that random text often
    // comes out as valid base64.
    const size_t tam = rng() % 15;
    for (size_t j = 0; j < tam; ++j) v += pedacos[rng() % pedacos.size()];
    const std::string xml = "<b xmlns=\"urn:b\">" + v + "</b>";
    const bool nosso = dfe::xmllib::ValidoCertamente(*schema->Compilado(), xml);
    if (nosso) {
      ++aceitos;
      // The '&' counts as a blank here because every reference among the pieces stands for one.
      if (v.find_first_of(" \n\t&") != std::string::npos) ++aceitosComBrancos;
      // Only this direction is checked. A value we refuse costs a second look by libxml2, not a
      // wrong verdict.
      ASSERT_TRUE(ValidoLibXml2(*schema, xml)) << v;
    }
  }
  // These two minimums keep the test from passing because the validator accepts almost nothing, or
  // nothing with blanks in it.
  EXPECT_GT(aceitos, 100u);
  EXPECT_GT(aceitosComBrancos, 50u);
}

TEST(ValidadorSchema, NeverValidWhereLibxml2SaysInvalid) {
  std::mt19937 rng(28122026);
  const std::vector<TDocumento> docs = Documentos();
  ASSERT_GT(docs.size(), 30u);
  size_t validosBase = 0, casos = 0, nossosValidos = 0, soLibxml2 = 0;
  std::set<std::string> raizesValidas;
  for (const auto& [doc, nossoDoc] : docs) {
    const std::string raiz = Raiz(doc);
    const auto it = SchemaDaRaiz().find(raiz);
    if (it == SchemaDaRaiz().end()) continue;
    auto schema = Schema(it->second);
    ASSERT_TRUE(schema && schema->Compilado()) << it->second;
    const auto& compilado = *schema->Compilado();

    // Compares both verdicts on one text and returns libxml2's, or false when we accepted what
    // libxml2 refuses. `base` marks a document before any change.
    auto comparar = [&](const std::string& xml, bool base) {
      const bool nosso = dfe::xmllib::ValidoCertamente(compilado, xml);
      // Text that does not parse is never valid. (libxml2 2.9 loses a few
      // bytes when such text breaks off inside the signature's Transforms.)
      const bool legivel = dfe::xmllib::LerXml(xml).Doc != nullptr;
      const bool deles = legivel && ValidoLibXml2(*schema, xml);
      ++casos;
      nossosValidos += nosso;
      if (nosso && !deles) {
        ADD_FAILURE() << "valid for us, invalid for libxml2 (" << it->second << "):\n" << xml;
        return false;
      }
      // Our own signed documents take the fast path, so a base document
      // that falls back shows here.
      if (deles && !nosso) {
        ++soLibxml2;
        // Changed texts and documents from elsewhere may fall back to libxml2, and are only
        // counted.
        if (base && nossoDoc) ADD_FAILURE() << "a valid document signed here left to libxml2:\n" << xml;
      }
      return deles;
    };
    // Mutations start from valid documents only. A document refused already would stay refused
    // after most single changes and test little.
    if (!comparar(doc, true)) continue;
    ++validosBase;
    raizesValidas.insert(raiz);
    std::vector<std::string> ms = Mutacoes(doc, rng);
    // Mutacoes works through the document from front to back, so cutting without shuffling would
    // test only its first elements.
    std::shuffle(ms.begin(), ms.end(), rng);
    if (ms.size() > 300) ms.resize(300);
    // A false result is normal, since most mutations are invalid. HasFailure() tells that apart
    // from a real fault, after which the test stops so that one cause does not print hundreds of
    // documents.
    for (const std::string& m : ms)
      if (!comparar(m, false) && HasFailure()) return;
  }
  // Together with the kinds below, this shows that the comparisons started from valid documents;
  // with none, there would have been no mutations and the test would pass without testing much.
  EXPECT_GE(validosBase, 8u);
  for (const char* r : {"NFe", "MDFe", "inutNFe", "evento", "eventoMDFe"})
    EXPECT_TRUE(raizesValidas.count(r)) << r;
  std::printf("%zu documents, %zu valid for us, %zu valid only for libxml2\n", casos, nossosValidos,
              soLibxml2);
}

}  // namespace
