#!/usr/bin/env python3
"""Writes the service-address tables VstNFeServicos.ini and VstMDFeServicos.ini
from the authorities' published addresses (the folder given, normally
../shared/data/authorities). Run it again when the authorities publish new
addresses; the tables are committed and compiled into the library."""
import json
import os
import sys
import xml.etree.ElementTree as ET

STATES = ["AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA", "PB",
          "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"]
AMB = [("producao", "P", "1"), ("homologacao", "H", "2")]

# Published element name -> key used by the services of this program.
NFE_KEYS = {
    "NfeStatusServico": "NfeStatusServico",
    "NfeAutorizacao": "NFeAutorizacao",
    "NfeRetAutorizacao": "NFeRetAutorizacao",
    "NfeConsultaProtocolo": "NfeConsultaProtocolo",
    "NfeInutilizacao": "NfeInutilizacao",
    "RecepcaoEvento": "RecepcaoEvento",
    "NfeConsultaCadastro": "NfeConsultaCadastro",
    "NfeDistribuicaoDFe": "NFeDistribuicaoDFe",
    "NfeConsultaDest": "NfeConsultaDest",
    "NfeDownloadNF": "NfeDownloadNF",
    "RecepcaoEPEC": "EventoEPEC",
    "CscNFCe": "AdministrarCSCNFCe",
}
MDFE_KEYS = {
    "MDFeRecepcao": "MDFeRecepcao",
    "MDFeRecepcaoSinc": "MDFeRecepcaoSinc",
    "MDFeRetRecepcao": "MDFeRetRecepcao",
    "MDFeRecepcaoEvento": "RecepcaoEvento",
    "MDFeConsulta": "MDFeConsultaProtocolo",
    "MDFeStatusServico": "MDFeStatusServico",
    "MDFeConsNaoEnc": "MDFeConsNaoEnc",
    "MDFeDistribuicaoDFe": "MDFeDistDFeInt",
}
SECTION_NAME = {"SVCAN": "SVC-AN", "SVCRS": "SVC-RS"}


def read_ws(path):
    """{sigla: {'producao': [(tag, version, url)], 'homologacao': [...]}}"""
    out = {}
    for uf in ET.parse(path).getroot().findall("UF"):
        sigla = uf.find("sigla").text.strip()
        for amb in uf:
            if amb.tag == "sigla":
                continue
            entries = out.setdefault(sigla, {}).setdefault(amb.tag, [])
            for e in amb:
                url = (e.text or "").strip()
                entries.append((e.tag, e.get("version", ""), url))
    return out


def entries_for(ws_entries, keys):
    lines = []
    for tag, version, url in ws_entries:
        if tag not in keys or not url:
            continue
        lines.append(f"{keys[tag]}_{version}={url}")
    return lines


def nfe_table(src):
    auth = json.load(open(os.path.join(src, "nfe-autorizadores.json")))
    ws55 = read_ws(os.path.join(src, "nfe-wsnfe_4.00_mod55.xml"))
    ws65 = read_ws(os.path.join(src, "nfe-wsnfe_4.00_mod65.xml"))
    consulta = json.load(open(os.path.join(src, "nfe-uri_consulta_nfce.json")))
    out = [";;;;;;;;;;;;;; ENDERECOS DA NFe ;;;;;;;;;;;;;;;;", ""]
    own55 = [s for s in STATES if auth["55"].get(s) == s]
    for name in STATES + ["SVAN", "SVRS", "SVCAN", "SVCRS", "AN"]:
        for amb, letter, _ in AMB:
            section = SECTION_NAME.get(name, name)
            out.append(f"[NFe_{section}_{letter}]")
            if name in STATES and name not in own55:
                out.append(f"Usar=NFe_{auth['55'][name]}_{letter}")
            else:
                out.extend(entries_for(ws55.get(name, {}).get(amb, []), NFE_KEYS))
            out.append("")
    out += [";;;;;;;;;;;;;; ENDERECOS DA NFCe ;;;;;;;;;;;;;;;;", ""]
    own65 = [s for s in STATES if auth["65"].get(s) == s]
    for name in STATES + ["SVRS"]:
        for amb, letter, tp in AMB:
            out.append(f"[NFCe_{name}_{letter}]")
            entries = ws65.get(name, {}).get(amb, [])
            if name in STATES and name not in own65:
                out.append(f"Usar=NFCe_{auth['65'][name]}_{letter}")
            else:
                out.extend(entries_for(entries, NFE_KEYS))
            if name in STATES:
                qr = [url for tag, _, url in entries if tag == "NfeConsultaQR" and url]
                if qr:
                    out.append(f"URL-QRCode={qr[0]}")
                page = consulta.get(tp, {}).get(name, "")
                if page:
                    out.append(f"URL-ConsultaNFCe={page}")
            out.append("")
    return "\r\n".join(out) + "\r\n"


def mdfe_table(src):
    auth = json.load(open(os.path.join(src, "mdfe-autorizadores.json")))
    ws = read_ws(os.path.join(src, "mdfe-wsmdfe_3.00.xml"))
    out = [";;;;;;;;;;;;;; ENDERECOS DO MDFe ;;;;;;;;;;;;;;;;", ""]
    for name in STATES:
        for _, letter, _ in AMB:
            target = "SVRS" if auth["58"].get(name) == "RS" else auth["58"].get(name)
            out += [f"[MDFe_{name}_{letter}]", f"Usar=MDFe_{target}_{letter}", ""]
    for amb, letter, _ in AMB:
        out.append(f"[MDFe_SVRS_{letter}]")
        out.extend(entries_for(ws.get("RS", {}).get(amb, []), MDFE_KEYS))
        out.append("")
    return "\r\n".join(out) + "\r\n"


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../../shared/data/authorities")
    here = os.path.dirname(os.path.abspath(__file__))
    for name, text in (("VstNFeServicos.ini", nfe_table(src)), ("VstMDFeServicos.ini", mdfe_table(src))):
        with open(os.path.join(here, name), "w", newline="") as f:
            f.write(text)


if __name__ == "__main__":
    main()
