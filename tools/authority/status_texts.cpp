/*
 * Turns numeric status codes into the Portuguese sentences sent in answers. NF-e texts come from a
 * JSON list that LoadNFe puts into the map nfe_, with a small switch behind it; MDF-e texts sit
 * wholly in a switch and need no loading. LoadNFe must run before NFe is asked for a code of the
 * table, or the lookup ends in the switch. A code neither lookup knows gets the same generic
 * rejection sentence, so callers receive no signal that a text was not found.
 */
#include "authority.h"

namespace authority {

// Adds to whatever nfe_ already holds and clears nothing, so texts from an earlier load stay. Both
// failures return before the map is touched; error may be null.
bool StatusTexts::LoadNFe(const std::string& jsonPath, std::string* error) {
  auto text = ReadFile(jsonPath);
  if (!text) {
    if (error) *error = "cannot read " + jsonPath;
    return false;
  }
  auto json = ParseJson(*text);
  if (!json || json->kind != JsonValue::Kind::Array) {
    if (error) *error = jsonPath + ": not a JSON list";
    return false;
  }
  for (auto& item : json->items) {
    const JsonValue* cod = item.Member("cod");
    const JsonValue* msg = item.Member("msg");
    // An unusable item is passed over without failing the load, so a list with no usable item
    // still returns true. The digit test has to come before atoi, which turns text such as "abc"
    // into 0 and would file the message under code 0.
    if (!cod || !msg || !IsDigits(cod->text)) continue;
    nfe_.emplace(std::atoi(cod->text.c_str()), msg->text);  // the first entry of a code holds
  }
  return true;
}

std::string StatusTexts::NFe(int code) const {
  // The loaded table wins over the switch below: an 868 in the JSON list replaces the sentence
  // written here.
  auto it = nfe_.find(code);
  if (it != nfe_.end()) return it->second;
  // Rules of the national technical notes that the table of the data folder does not list.
  switch (code) {
    case 868: return "Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados";
    default: return "Rejeição: Erro não catalogado";
  }
}

// The texts of the MDF-e web-service manual for the codes this service answers.
std::string StatusTexts::MDFe(int code) {
  // Uses no loaded data, so it works whether or not LoadNFe has run. The labels are not in strict
  // numeric order (464 follows 593, 589 follows 614), so search the whole switch before adding a
  // code: a repeated label does not compile.
  switch (code) {
    case 100: return "Autorizado o uso do MDF-e";
    case 101: return "Cancelamento de MDF-e homologado";
    case 103: return "Arquivo recebido com sucesso";
    case 104: return "Arquivo processado";
    case 105: return "Arquivo em processamento";
    case 106: return "Arquivo não localizado";
    case 107: return "Serviço em Operação";
    case 108: return "Serviço Paralisado Momentaneamente (curto prazo)";
    case 109: return "Serviço Paralisado sem Previsão";
    case 111: return "Consulta não encerrados localizou MDF-e";
    case 112: return "Consulta não encerrados não localizou MDF-e";
    case 132: return "Encerramento de MDF-e homologado";
    case 135: return "Evento registrado e vinculado a MDF-e";
    case 137: return "Nenhum documento localizado";
    case 138: return "Documento localizado";
    case 204: return "Rejeição: Duplicidade de MDF-e";
    case 213: return "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital";
    case 215: return "Rejeição: Falha no schema XML";
    case 217: return "Rejeição: MDF-e não consta na base de dados da SEFAZ";
    case 218: return "Rejeição: MDF-e já está cancelado na base de dados da SEFAZ";
    case 222: return "Rejeição: Protocolo de Autorização de Uso difere do cadastrado";
    case 223: return "Rejeição: CNPJ do transmissor do arquivo difere do CNPJ do transmissor da consulta";
    case 225: return "Rejeição: Falha no Schema XML do MDF-e";
    case 226: return "Rejeição: Código da UF do Emitente diverge da UF autorizadora";
    case 236: return "Rejeição: Chave de Acesso com dígito verificador inválido";
    case 252: return "Rejeição: Ambiente informado diverge do Ambiente de recebimento";
    case 297: return "Rejeição: Assinatura difere do calculado";
    case 298: return "Rejeição: Assinatura difere do padrão do Projeto";
    case 491: return "Rejeição: O tpEvento informado inválido";
    case 493: return "Rejeição: Evento não atende o Schema XML específico";
    case 494: return "Rejeição: Chave de Acesso inexistente";
    case 502: return "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes";
    case 539: return "Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso";
    case 572: return "Rejeição: Erro Atributo ID do evento não corresponde a concatenação dos campos (\"ID\" + tpEvento + chMDFe + nSeqEvento)";
    case 573: return "Rejeição: Duplicidade de evento";
    case 574: return "Rejeição: O autor do evento diverge do emissor do MDF-e";
    case 593: return "Rejeição: CNPJ-Base consultado difere do CNPJ-Base do Certificado Digital";
    case 464: return "Rejeição: QR Code do MDF-e não informado ou diverge da chave de acesso, do ambiente ou da forma de emissão";
    case 609: return "Rejeição: MDF-e já está encerrado na base de dados da SEFAZ";
    case 614: return "Rejeição: Município de descarregamento não pertence à UF de descarregamento (UFFim)";
    case 589: return "Rejeição: Número do NSU informado superior ao maior NSU da base de dados da SEFAZ";
    default: return "Rejeição: Erro não catalogado";
  }
}

}  // namespace authority
