#pragma once
// Wrapped and disguised forms of one signed NF-e: each either still carries
// a valid signature and must read exactly the signed values (nNF 26, vNF
// 500.00), or must be refused by the signature check, with the reason.
#include <string>
#include <vector>

#include "ssl_xmlsign_test_util.h"

namespace vst_test {

inline constexpr const char* kIdAssinado = "NFe43180906929383000163550010000000261000010301";
inline constexpr const char* kIdForjado = "NFe43180906929383000163550010000009991000010301";

struct FormaAssinada {
  const char* nome;
  std::string xml;
  bool valida;
  std::string motivo;  // the check's text when it is refused
};

// The invoice of the shared sample, signed by `assinador`.
inline std::string NFeAmostraAssinada(dfe::TDFeSSL& assinador) {
  return assinador.Assinar(LerArquivo(std::string(VST_DATA_DIR) + "/samples/nfe_layout4.xml"),
                           "NFe", "infNFe");
}

inline std::vector<FormaAssinada> FormasDaNFe(const std::string& assinada) {
  const size_t ini = assinada.find("<infNFe ");
  const size_t fim = assinada.find("</infNFe>") + 9;
  const std::string real = assinada.substr(ini, fim - ini);
  std::string forjada = Trocar(Trocar(real, "<nNF>26</nNF>", "<nNF>999</nNF>"), "<vNF>500.00</vNF>",
                               "<vNF>0.00</vNF>");
  const std::string forjadaComId = Trocar(forjada, kIdAssinado, kIdForjado);
  const std::string forjadaSemId = Trocar(forjada, std::string("Id=\"") + kIdAssinado + "\" ", "");
  const std::string raiz = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">";

  // The signed element moved into Signature/Object, declaring its namespace
  // so that its canonical form (and the digest) stay the same.
  std::string objeto = Trocar(assinada, real, forjadaSemId);
  objeto = Trocar(objeto, "</Signature>",
                  "<Object>" +
                      Trocar(real, "<infNFe ", "<infNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" ") +
                      "</Object></Signature>");

  return {
      {"assinada", assinada, true, ""},
      {"infNFe forjada num comentario antes",
       Trocar(assinada, raiz, raiz + "<!--" + forjadaComId + "-->"), true, ""},
      {"campo forjado num comentario", Trocar(assinada, "<nNF>26</nNF>", "<!--<nNF>999</nNF>--><nNF>26</nNF>"),
       true, ""},
      {"instrucao de processamento antes da raiz",
       Trocar(assinada, raiz, "<?forja <infNFe><ide><nNF>999</nNF></ide></infNFe>?>" + raiz), true, ""},
      {"referencias de caractere nos numeros",
       Trocar(Trocar(assinada, "<nNF>26</nNF>", "<nNF>&#50;&#54;</nNF>"), "<vNF>500.00</vNF>",
              "<vNF>&#53;&#x30;0.00</vNF>"),
       true, ""},
      {"CDATA num numero", Trocar(assinada, "<vNF>500.00</vNF>", "<vNF><![CDATA[500.00]]></vNF>"), true,
       ""},
      {"segunda infNFe com outro Id antes", Trocar(assinada, raiz, raiz + forjadaComId), false,
       "Mais de um elemento \"infNFe\" no documento: a assinatura não identifica qual foi assinado"},
      {"infNFe forjada noutro namespace antes",
       Trocar(assinada, raiz, raiz + Trocar(forjadaComId, "<infNFe ", "<infNFe xmlns=\"urn:forja\" ")),
       false, "Mais de um elemento \"infNFe\" no documento: a assinatura não identifica qual foi assinado"},
      {"Id repetido depois", Trocar(assinada, "</infNFe>", std::string("</infNFe><infNFeSupl Id=\"") +
                                                                kIdAssinado + "\"/>"),
       false, std::string("Mais de um elemento com o Id \"") + kIdAssinado + "\" no documento"},
      {"assinada dentro de Signature/Object", objeto, false,
       "O elemento \"infNFe\" referenciado pela assinatura está dentro de um elemento Signature"},
  };
}

}  // namespace vst_test
