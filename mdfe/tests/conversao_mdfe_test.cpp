// The MDF-e code tables, both ways, with the fallbacks of each conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mdfe/conversao_mdfe.h"

namespace mdfe {
namespace {

// One expected row of a code table, checked in both directions: value to code and code to value.
template <class E>
struct Linha {
  E valor;
  std::string codigo;
};

// Checks one enumeration against its code table. Each row must convert both ways, and codes
// outside the table must give the value passed as primeiro with ok false. Since that fallback is
// also a valid value, only ok tells a failure from a real match.
template <class E, class ParaTexto, class ParaValor>
void ConfereTabela(const std::vector<Linha<E>>& linhas, ParaTexto paraTexto, ParaValor paraValor,
                   E primeiro) {
  for (const auto& l : linhas) {
    SCOPED_TRACE(l.codigo);
    EXPECT_EQ(paraTexto(l.valor), l.codigo);
    // Starts at the opposite of the expected result, so the check proves that the conversion sets
    // ok itself.
    bool ok = false;
    EXPECT_EQ(paraValor(ok, l.codigo), l.valor);
    EXPECT_TRUE(ok);
  }
  // The text with a leading blank shows that codes are not trimmed: 1 is valid in these tables,
  // but the same digit after a blank is not. The code 0 could not be listed here, because ttNenhum
  // uses it.
  for (const std::string fora : {"", "9", "x", " 1"}) {
    SCOPED_TRACE("fora: [" + fora + "]");
    bool ok = true;
    EXPECT_EQ(paraValor(ok, fora), primeiro);
    EXPECT_FALSE(ok);
  }
  // A value outside the enumeration gives an empty text instead of some other row's code.
  EXPECT_EQ(paraTexto(static_cast<E>(99)), "");
}

TEST(ConversaoMDFe, EveryCodeTableBothWaysWithItsFallback) {
  ConfereTabela<TTpEmitenteMDFe>(
      {{teTransportadora, "1"}, {teTranspCargaPropria, "2"}, {teTranspCTeGlobalizado, "3"}},
      TpEmitenteMDFeToStr, StrToTpEmitenteMDFe, teTransportadora);
  ConfereTabela<TModalMDFe>(
      {{moRodoviario, "1"}, {moAereo, "2"}, {moAquaviario, "3"}, {moFerroviario, "4"}},
      ModalMDFeToStr, StrToModalMDFe, moRodoviario);
  ConfereTabela<TTransportadorMDFe>({{ttNenhum, "0"}, {ttETC, "1"}, {ttTAC, "2"}, {ttCTC, "3"}},
                                    TransportadorMDFeToStr, StrToTransportadorMDFe, ttNenhum);
  ConfereTabela<TRspSegMDFe>({{rsEmitente, "1"}, {rsTomadorServico, "2"}}, RspSegMDFeToStr,
                             StrToRspSegMDFe, rsEmitente);
}

TEST(ConversaoMDFe, InsuranceDescriptionsAreNoCodes) {
  EXPECT_EQ(RspSegMDFeToDescricao(rsEmitente), "EMITENTE");
  EXPECT_EQ(RspSegMDFeToDescricao(rsTomadorServico), "TOMADOR SERVICO");
  bool ok = true;
  // The description belongs to rsTomadorServico, yet the reader returns the fallback rsEmitente,
  // because it accepts codes and not descriptions.
  EXPECT_EQ(StrToRspSegMDFe(ok, "TOMADOR SERVICO"), rsEmitente);
  EXPECT_FALSE(ok);
}

TEST(ConversaoMDFe, LayoutVersions) {
  EXPECT_EQ(VersaoMDFeToDbl(ve100), 1.0);
  EXPECT_EQ(VersaoMDFeToDbl(ve300), 3.0);
  EXPECT_EQ(VersaoMDFeToDbl(static_cast<TVersaoMDFe>(7)), 0.0);
  struct Caso {
    double numero;
    TVersaoMDFe versao;
    bool ok;
  };
  // Versions must match exactly: 3.1 is not rounded to 3.0 but gives ve100 with ok false. As 1.0
  // also gives ve100, the flag is what separates the two.
  for (const Caso& c : {Caso{1.0, ve100, true}, Caso{3.0, ve300, true}, Caso{3.1, ve100, false},
                        Caso{2.0, ve100, false}, Caso{0.0, ve100, false}}) {
    SCOPED_TRACE(c.numero);
    bool ok = !c.ok;
    EXPECT_EQ(DblToVersaoMDFe(ok, c.numero), c.versao);
    EXPECT_EQ(ok, c.ok);
  }
  // The modal's version follows the layout version whichever modal is used; an unknown version or
  // an unknown modal gives an empty text.
  for (TModalMDFe m : {moRodoviario, moAereo, moAquaviario, moFerroviario}) {
    EXPECT_EQ(VersaoModalMDFe(ve100, m), "1.00");
    EXPECT_EQ(VersaoModalMDFe(ve300, m), "3.00");
  }
  EXPECT_EQ(VersaoModalMDFe(static_cast<TVersaoMDFe>(5), moAereo), "");
  EXPECT_EQ(VersaoModalMDFe(ve300, static_cast<TModalMDFe>(9)), "");
}

TEST(ConversaoMDFe, ServicesWithTheirNamesAndRequestSchemas) {
  struct Caso {
    TLayoutMDFe layout;
    std::string servico;
    TSchemaMDFe schema;
    std::string nomeSchema;
  };
  const std::vector<Caso> casos{
      {lmRecepcao, "MDFeRecepcao", schMDFe, "MDFe"},
      {lmRetRecepcao, "MDFeRetRecepcao", schconsReciMDFe, "consReciMDFe"},
      {lmConsultaProtocolo, "MDFeConsultaProtocolo", schconsSitMDFe, "consSitMDFe"},
      {lmStatusServico, "MDFeStatusServico", schconsStatServMDFe, "consStatServMDFe"},
      {lmRecepcaoEvento, "RecepcaoEvento", schEventoMDFe, "EventoMDFe"},
      {lmConsNaoEnc, "MDFeConsNaoEnc", schconsMDFeNaoEnc, "consMDFeNaoEnc"},
      {lmDistDFeInt, "MDFeDistDFeInt", schdistDFeInt, "distDFeInt"},
  };
  // Follows each layout through its service name and back, then to its request schema and that
  // schema's name, so a row mixed up in one table fails here.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.servico);
    EXPECT_EQ(LayoutMDFeToServico(c.layout), c.servico);
    bool ok = false;
    EXPECT_EQ(ServicoToLayoutMDFe(ok, c.servico), c.layout);
    EXPECT_TRUE(ok);
    EXPECT_EQ(LayoutMDFeToSchema(c.layout), c.schema);
    EXPECT_EQ(SchemaMDFeToStr(c.schema), c.nomeSchema);
  }
  bool ok = false;
  // Service names are matched without regard to case.
  EXPECT_EQ(ServicoToLayoutMDFe(ok, "mdfestatusservico"), lmStatusServico);
  EXPECT_TRUE(ok);
  // An unknown name falls back to lmRecepcao, itself a real service, so callers have to look at
  // ok.
  EXPECT_EQ(ServicoToLayoutMDFe(ok, "NfeStatusServico"), lmRecepcao);
  EXPECT_FALSE(ok);
  EXPECT_EQ(LayoutMDFeToSchema(static_cast<TLayoutMDFe>(20)), schErro);
}

TEST(ConversaoMDFe, SchemaNamesAndFileNames) {
  const std::vector<std::string> nomes{
      "Erro", "MDFe", "EventoMDFe", "resMDFe", "resEvento", "procMDFe", "procEventoMDFe",
      "consReciMDFe", "consSitMDFe", "consStatServMDFe", "mdfeModalAereo",
      "mdfeModalAquaviario", "mdfeModalFerroviario", "mdfeModalRodoviario", "evCancMDFe",
      "evEncMDFe", "evIncCondutorMDFe", "distDFeInt", "consMDFeNaoEnc"};
  // The index serves as the ordinal of TSchemaMDFe, so the names must stand in the order of the
  // enumeration: procEventoMDFe is at index 6 and has to equal schprocEventoMDFe. An enumerator
  // inserted in the middle needs its name at the same place.
  for (size_t i = 0; i < nomes.size(); ++i) {
    SCOPED_TRACE(nomes[i]);
    EXPECT_EQ(SchemaMDFeToStr(static_cast<TSchemaMDFe>(i)), nomes[i]);
    EXPECT_EQ(StrToSchemaMDFe(nomes[i]), static_cast<int>(i));
    // A schema file's name works too, as the version suffix is ignored.
    EXPECT_EQ(StrToSchemaMDFe(nomes[i] + "_v3.00.xsd"), static_cast<int>(i));
  }
  // The name itself is matched in any case, and a lower-case sch before it is accepted, unlike the
  // upper-case one below.
  EXPECT_EQ(StrToSchemaMDFe("PROCEVENTOMDFE_v3.00"), schprocEventoMDFe);
  EXPECT_EQ(StrToSchemaMDFe("schprocMDFe"), schprocMDFe);
  EXPECT_EQ(StrToSchemaMDFe("SCHprocMDFe"), -1);  // "sch" in another case is not the prefix
  // An unknown name gives -1, which differs from Erro, a listed name with ordinal 0.
  EXPECT_EQ(StrToSchemaMDFe("nfe_v4.00"), -1);
  EXPECT_EQ(StrToSchemaMDFe(""), -1);
  // The list above ends at index 18, so 19 is the first ordinal without a name.
  EXPECT_EQ(SchemaMDFeToStr(static_cast<TSchemaMDFe>(19)), "");
}

}  // namespace
}  // namespace mdfe
