// Bounded replay of the reader's fuzz corpus: every seed, the real documents
// and a few thousand deterministic mutations of them go through the field
// reader and the NF-e reader. Under the sanitizers a crash, a leak or an
// exception other than the runtime's fails the test. The same texts check the
// indexed reader against TLeitor, call by call, and the reader's item split
// against cutting each item out of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "foundation/leitor.h"
#include "foundation/leitor_indexado.h"
#include "foundation/leitor_indice.h"
#include "nfe/model/fuzz/nfe_r_fuzz_alvo.h"
#include "nfe/model/nfe_r_campos.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

namespace nfe {
namespace {

std::vector<std::string> Sementes() {
  std::vector<std::string> sementes;
  std::vector<std::filesystem::path> arquivos;
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(VST_SOURCE_DIR) + "/nfe/model/fuzz/corpus"))
    if (e.is_regular_file()) arquivos.push_back(e.path());
  std::sort(arquivos.begin(), arquivos.end());
  for (const auto& p : arquivos) sementes.push_back(rtl::ReadFileBytes(p.string()));
  for (const char* amostra : {"nfe_layout4.xml", "nfe_layout4_com_prot.xml"})
    sementes.push_back(rtl::ReadFileBytes(std::string(VST_DATA_DIR) + "/samples/" + amostra));
  return sementes;
}

// Pieces that steer the reader into its branches when spliced in.
const char* const kPedacos[] = {
    "<det nItem=\"",  "<det nItem='", "</det>",  "<total",     "nItem=",   "\"",
    "'",              "<",            ">",       "</",         "&#x",      "&amp;",
    "versao=\"",      "Id=\"",        "<ICMS>",  "<ICMSPart>", "<ICMSST>", "<IPI>",
    "<forDia dia=\"", "<dhEmi>",      "<dEmi>",  "99999999999999999999",   "-1",
    "1E400",          "2024-13-45T",  "\r\n",    "<![CDATA[",  "]]>",      "<vNF>",
    "<comb>",         "<pag>",        "<detPag>", "<cobr>",    "<dup>",    ":"};

std::string Mutar(const std::string& base, std::mt19937& gerador) {
  std::string s = base;
  auto posicao = [&](size_t limite) {
    return limite == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, limite)(gerador);
  };
  const int mudancas = std::uniform_int_distribution<int>(1, 4)(gerador);
  for (int m = 0; m < mudancas; ++m) {
    switch (std::uniform_int_distribution<int>(0, 5)(gerador)) {
      case 0:  // truncated
        s.resize(posicao(s.size()));
        break;
      case 1:  // a byte changed
        if (!s.empty()) s[posicao(s.size() - 1)] = static_cast<char>(gerador() & 0xFF);
        break;
      case 2: {  // a stretch removed
        const size_t p = posicao(s.size());
        s.erase(p, posicao(64));
        break;
      }
      case 3: {  // a stretch repeated
        const size_t p = posicao(s.size());
        const std::string trecho = s.substr(p, posicao(256));
        s.insert(posicao(s.size()), trecho);
        break;
      }
      default: {  // a piece spliced in
        const size_t n = sizeof(kPedacos) / sizeof(kPedacos[0]);
        s.insert(posicao(s.size()), kPedacos[posicao(n - 1)]);
        break;
      }
    }
  }
  return s;
}

// Texts that steer both readers into their rarer rules: other markup inside
// groups, prefixed and differently cased tags, missing end tags, the field
// before an excluded tag, items with gaps between them.
const char* const kCasos[] = {
    "<a><b>1</b><!-- <b>2</b> --><c><![CDATA[<b>x</b> & y]]></c></a>",
    "<NFe><infNFe Id=\"NFe1\" versao=\"4.00\"><ide><cUF>35</cUF><CUF>9</CUF><natOp>A &amp; B</natOp>"
    "<NFref><refNFe>1</refNFe></NFref></ide><emit><CNPJ> </CNPJ><CPF>123</CPF></emit></infNFe></NFe>",
    "<nfe:NFe><nfe:ide><cNF>1</cNF></nfe:ide></nfe:NFe><ide>2</ide:x>",
    "<det nItem=\"1\"><prod><cProd>1</cProd></prod></det>  <det nItem=\"01\"><prod><cProd>2</cProd></prod></det>"
    "<det nItem='3'><prod><cProd>3</cProd></det>",
    "<det nItem=\"1\">a</det></det><det nIt<det nItem=\"2\">b</det>em=\"3\">c</det><total>",
    "<det nIt<det nItem=\"1\">a</det>em=\"2\">b</det> <det nItem=\"3\">c</det>",
    "<det nItem=\"1\">a</det></d<det nItem=\"2\">b</det>et><det nItem=\"3\">c</det>",
    "<dup><dVenc>2024-01-02</dVenc></dup><dup><dVenc>2024-02-30</dVenc></dup><dup>",
    "<ICMS><ICMS00><orig>0</orig><CST>00</CST><vBC>10.00</vBC></ICMS00></ICMS><vBC>3</vBC>",
    "<x><UFcons>SP</UFcons><ufcons>RJ</ufcons></x><x/><x attr='1'><y>2</y></x>",
    "<a><b>1</b></a></b><b>2<b>3</b>",
    "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"<b>\">]><a><b>1</b><? pi <b>9</b> ?></a>",
    "<<b>>x</b><b\t>y</b><b/><b>z</b:>",
};

const char* const kGrupos[] = {
    "ide",    "emit",    "enderEmit", "dest",     "det",     "prod",    "imposto",  "ICMS",
    "ICMS00", "IPI",     "PIS",       "COFINS",   "total",   "ICMSTot", "transp",   "vol",
    "cobr",   "fat",     "dup",       "pag",      "detPag",  "card",    "infAdic",  "obsCont",
    "infNFe", "NFe",     "protNFe",   "infProt",  "Signature", "comb",  "DI",       "adi",
    "forDia", "cana",    "a",         "b",        "x",       "nfe:NFe", "",         " ide ",
    "det nItem=\"1\"", "det nItem='3'", "NFref", "ide:x"};
const char* const kFechamentos[] = {"", "", "", "det", "NFe", "b"};
const char* const kCampos[] = {
    "cNF",  "natOp",  "dhEmi", "dEmi",  "xNome", "CNPJ",        "CPF",     "vBC",     "vICMS",
    "vNF",  "cProd",  "xProd", "qCom",  "vProd", "CST",         "orig",    "UFCons",  "ufcons",
    "nItem", "infAdProd", "xTexto", "qtde", "dVenc", "DigestValue", "hSaiEnt", "cUF", "refNFe",
    "b",    "c",      "y",     "",      " xNome ", "nfe:cNF",   "a b",     "dhRecbto", "nProt"};
const char* const kExcluidas[] = {"", "", "", "NFref", "det", "CPF", "b"};
const char* const kAtributos[] = {"Id=", "versao=", "nItem=", "attr", "xCampo", "dia", ""};
const foundation::TFormatoCampo kTipos[] = {
    foundation::fcTexto,        foundation::fcDigitos,      foundation::fcInteiro,
    foundation::fcDecimal2,     foundation::fcData,         foundation::fcDataHora,
    foundation::fcHora,         foundation::fcDataCompacta, foundation::fcHoraCompacta,
    foundation::fcDataBR,       foundation::fcDataHoraCompacta, foundation::fcLogico};

template <class T, size_t N>
const T& Sorteio(const T (&lista)[N], std::mt19937& gerador) {
  return lista[std::uniform_int_distribution<size_t>(0, N - 1)(gerador)];
}

// A field value, or the kind and text of the error it raised.
template <class Ler>
std::string Valor(Ler ler) {
  try {
    const foundation::TValorCampo v = ler();
    return std::to_string(static_cast<int>(v.tipo())) + ":" + v.AsString();
  } catch (const rtl::Exception& e) {
    return std::string("erro ") + typeid(e).name() + ": " + e.what();
  }
}

// The indexed reader and TLeitor given the same calls on the same text.
void CompararLeitores(const std::string& texto, uint32_t semente) {
  foundation::TLeitor velho;
  velho.Arquivo = texto;
  velho.Niveis[0] = texto;
  velho.Grupo = texto;
  foundation::TLeitorIndexado novo;
  novo.Abrir(texto);
  std::mt19937 gerador(semente);
  std::string reusado;
  reusado.reserve(64);
  int niveis = 0;
  for (int passo = 0; passo < 120; ++passo) {
    SCOPED_TRACE(passo);
    const int acao = std::uniform_int_distribution<int>(0, 19)(gerador);
    if (acao < 9) {
      const int nivel = std::uniform_int_distribution<int>(1, std::min(niveis + 1, 5))(gerador);
      const std::string_view abertura = Sorteio(kGrupos, gerador);
      const std::string_view fechamento = Sorteio(kFechamentos, gerador);
      const int item = std::uniform_int_distribution<int>(1, 3)(gerador);
      SCOPED_TRACE(std::string(abertura) + " " + std::to_string(nivel) + " " + std::to_string(item));
      const bool achou = !velho.ExtrairGrupo(nivel, abertura, fechamento, item).empty();
      ASSERT_EQ(novo.ExtrairGrupo(nivel, abertura, fechamento, item), achou);
      ASSERT_EQ(novo.Grupo(), velho.Grupo);
      ASSERT_EQ(novo.Nivel(nivel), velho.Niveis[nivel]);
      niveis = std::max(niveis, achou ? nivel : 0);
    } else if (acao < 17) {
      const foundation::TFormatoCampo tipo = Sorteio(kTipos, gerador);
      const std::string_view campo = Sorteio(kCampos, gerador);
      const std::string_view excluida = Sorteio(kExcluidas, gerador);
      SCOPED_TRACE(std::string(campo) + " " + std::string(excluida));
      // The indexed reader is asked through one buffer whose text changes
      // from call to call, as a name built at run time is.
      reusado.assign(campo);
      ASSERT_EQ(Valor([&] { return novo.LerCampo(tipo, reusado, excluida); }),
                Valor([&] { return velho.LerCampo(tipo, campo, excluida); }));
      ASSERT_EQ(novo.LerCampoCNPJCPF(excluida), velho.LerCampoCNPJCPF(excluida));
      // The typed reads, which take the indexed reader's content without a copy.
      namespace l = foundation::leitura;
      ASSERT_EQ(l::Texto(novo, reusado), l::Texto(velho, campo));
      ASSERT_EQ(l::Bruto(novo, reusado), l::Bruto(velho, campo));
      ASSERT_EQ(l::Inteiro(novo, reusado), l::Inteiro(velho, campo));
      const double rn = l::Real(novo, reusado), rv = l::Real(velho, campo);
      ASSERT_TRUE(rn == rv || (std::isnan(rn) && std::isnan(rv))) << rn << " " << rv;
      ASSERT_EQ(Valor([&] { return foundation::TValorCampo(l::Moeda(novo, reusado)); }),
                Valor([&] { return foundation::TValorCampo(l::Moeda(velho, campo)); }));
    } else if (acao < 19) {
      const std::string_view atributo = Sorteio(kAtributos, gerador);
      const std::string_view tag = Sorteio(kGrupos, gerador);
      ASSERT_EQ(novo.LerAtributo(atributo, tag).AsString(), velho.LerAtributo(atributo, tag).AsString());
    } else {
      const int nivel = std::uniform_int_distribution<int>(0, 4)(gerador);
      velho.Grupo = velho.Niveis[nivel];
      novo.DefinirGrupo(novo.Nivel(nivel));
    }
  }
}

// The item split as it was written first: the first item element cut out of
// the text, and the next looked for in what is left.
std::vector<std::string> ItensCortados(std::string trecho) {
  std::vector<std::string> itens;
  for (;;) {
    const size_t b = trecho.find("<det nItem=");
    const size_t e = trecho.find("</det>");
    if (b == std::string::npos || e == std::string::npos || e < b) return itens;
    itens.push_back(trecho.substr(b, e + 6 - b));
    trecho.erase(trecho.find(itens.back()), itens.back().size());
  }
}

// The reader's item split against cutting, and each item's element read from
// the item alone against reading it, as the text "Item " and the item, with
// TLeitor.
void CompararItens(const std::string& trecho) {
  std::vector<std::string> itens;
  leitura::TItensDoTrecho divisao(trecho);
  foundation::TLeitorIndexado novo;
  novo.Abrir(trecho);
  for (std::string_view item; divisao.Proximo(item);) {
    itens.emplace_back(item);
    const std::string_view numero = item.substr(item.find("nItem=") + 7);
    for (const char aspa : {'"', '\''}) {
      int n = 0;
      if (!rtl::TryStrToInt(numero.substr(0, numero.find(aspa)), n)) continue;
      const std::string abertura = std::string("det nItem=") + aspa + std::to_string(n) + aspa;
      foundation::TLeitor velho;
      velho.Arquivo = "Item " + std::string(item);
      const bool achou = !velho.ExtrairGrupo(1, abertura, "det").empty();
      ASSERT_EQ(novo.ExtrairGrupoDe(item, 1, abertura, "det"), achou) << item;
      ASSERT_EQ(novo.Grupo(), velho.Grupo);
    }
  }
  ASSERT_EQ(itens, ItensCortados(trecho));
}

// The reader's tag index against the field reader's ExtrairGrupo: a group the
// index says is absent is never found, for any text.
void ConferirExtracao(const std::string& entrada) {
  foundation::TIndiceTags indice;
  indice.Indexar(entrada);
  for (const char* tag : {"ide", "det", "dup", "pag", "detPag", "cobr", "total", "NFe", "infNFe",
                          "protNFe", "emit", "vol", "comb"}) {
    for (int item = 1; item <= 3; ++item) {
      foundation::TLeitor a;
      a.Arquivo = entrada;
      const bool achou = !a.ExtrairGrupo(1, tag, "", item).empty();
      if (!indice.Contem(tag)) {
        ASSERT_FALSE(achou) << tag;
      }
    }
  }
}

TEST(TNFeRCorpus, LeitorIndexadoComoTLeitor) {
  std::vector<std::string> textos = Sementes();
  for (const char* caso : kCasos) textos.emplace_back(caso);
  std::mt19937 gerador(20241228u);
  const size_t base = textos.size();
  for (int i = 0; i < 400; ++i) textos.push_back(Mutar(textos[static_cast<size_t>(i) % base], gerador));
  for (size_t i = 0; i < textos.size(); ++i) {
    SCOPED_TRACE(i);
    for (uint32_t vez = 0; vez < 2; ++vez) {
      CompararLeitores(textos[i], static_cast<uint32_t>(i) * 7919u + vez);
      if (HasFatalFailure()) return;
    }
    CompararItens(textos[i]);
    if (HasFatalFailure()) return;
  }
}

TEST(TNFeRCorpus, SementesEMutacoes) {
  const std::vector<std::string> sementes = Sementes();
  ASSERT_GE(sementes.size(), 10u);
  for (const std::string& s : sementes) {
    nfe::fuzz::LerEntrada(s);
    ConferirExtracao(s);
  }

  std::mt19937 gerador(20240315u);
  constexpr int kMutacoes = 1500;
  for (int i = 0; i < kMutacoes; ++i) {
    const std::string& base = sementes[static_cast<size_t>(i) % sementes.size()];
    const std::string entrada = Mutar(base, gerador);
    SCOPED_TRACE(i);
    nfe::fuzz::LerEntrada(entrada);
    ConferirExtracao(entrada);
  }
}

}  // namespace
}  // namespace nfe
