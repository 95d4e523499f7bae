#!/usr/bin/python3
"""State-registration check tables.

Each state's rule is written here as its tax office publishes it (step by
step, with its own weights and exceptions), independently of the weight table
and patterns the validator uses. The script
  * re-checks every line of inscricoes_publicadas.tsv (must be valid), and
  * writes inscricoes_geradas.tsv: random registrations of every layout, half
    of them with correct check digits, each with this script's verdict.

Run once: /usr/bin/python3 make_ie_table.py   (fixed seed, same output)
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def ws(digits, weights):
    return sum(int(d) * w for d, w in zip(digits, weights))


def mod11c(s):  # 11 - remainder; 10 and 11 give 0
    r = s % 11
    return 0 if r < 2 else 11 - r

def ac(n):
    if len(n) == 9:  # old layout
        return n[:2] == '01' and mod11c(ws(n[:8], [9,8,7,6,5,4,3,2])) == int(n[8])
    if len(n) != 13 or n[:2] != '01': return False
    d1 = mod11c(ws(n[:11], [4,3,2,9,8,7,6,5,4,3,2]))
    d2 = mod11c(ws(n[:11] + str(d1), [5,4,3,2,9,8,7,6,5,4,3,2]))
    return n[11:] == f"{d1}{d2}"
def al(n):
    if len(n) != 9 or n[:2] != '24': return False
    d = (ws(n[:8], [9,8,7,6,5,4,3,2]) * 10) % 11
    return (0 if d == 10 else d) == int(n[8])
def ap(n):
    if len(n) != 9 or n[:2] != '03': return False
    num = int(n[:8])
    if 3000001 <= num <= 3017000: p, d = 5, 0
    elif 3017001 <= num <= 3019022: p, d = 9, 1
    else: p, d = 0, 0
    dv = 11 - ((p + ws(n[:8], [9,8,7,6,5,4,3,2])) % 11)
    if dv == 10: dv = 0
    elif dv == 11: dv = d
    return dv == int(n[8])
def simples9(n, prefix=''):
    return len(n) == 9 and n.startswith(prefix) and mod11c(ws(n[:8], [9,8,7,6,5,4,3,2])) == int(n[8])
def am(n):  # sum < 11 -> 11 - sum
    if len(n) != 9: return False
    s = ws(n[:8], [9,8,7,6,5,4,3,2])
    dv = 11 - s if s < 11 else (0 if s % 11 <= 1 else 11 - s % 11)
    if dv >= 10: dv = 0
    return dv == int(n[8])
def ba(n):
    if len(n) not in (8, 9): return False
    first = n[0] if len(n) == 8 else n[1]
    m = 10 if first in '0123458' else 11
    k = len(n) - 2
    base = n[:k]
    w2 = list(range(k + 1, 1, -1))
    s = ws(base, w2)
    if m == 10: d2 = (10 - s % 10) % 10
    else: d2 = mod11c(s)
    w1 = list(range(k + 2, 1, -1))
    s = ws(base + str(d2), w1)
    if m == 10: d1 = (10 - s % 10) % 10
    else: d1 = mod11c(s)
    return n[k:] == f"{d1}{d2}"
def ce(n):
    return len(n) == 9 and n[0] == '0' and simples9(n)
def df(n):
    if len(n) != 13 or n[:2] != '07': return False
    d1 = mod11c(ws(n[:11], [4,3,2,9,8,7,6,5,4,3,2]))
    d2 = mod11c(ws(n[:11] + str(d1), [5,4,3,2,9,8,7,6,5,4,3,2]))
    return n[11:] == f"{d1}{d2}"
def go(n):
    if len(n) != 9 or n[:2] not in ('10', '11', '15'): return False
    s = ws(n[:8], [9,8,7,6,5,4,3,2]); r = s % 11; num = int(n[:8])
    if r == 0: dv = 0
    elif r == 1: dv = 1 if 10103105 <= num <= 10119997 else 0
    else: dv = 11 - r
    return dv == int(n[8])
def mt(n):
    n = n.zfill(11)
    return len(n) == 11 and mod11c(ws(n[:10], [3,2,9,8,7,6,5,4,3,2])) == int(n[10])
def mg(n):
    if len(n) != 13: return False
    x = n[:3] + '0' + n[3:11]
    t = ''.join(str(int(c) * (1 if i % 2 == 0 else 2)) for i, c in enumerate(x))
    s = sum(int(c) for c in t)
    d1 = (10 - s % 10) % 10
    d2 = mod11c(ws(n[:11] + str(d1), [3,2,11,10,9,8,7,6,5,4,3,2]))
    return n[11:] == f"{d1}{d2}"
def pr(n):
    if len(n) != 10: return False
    d1 = mod11c(ws(n[:8], [3,2,7,6,5,4,3,2]))
    d2 = mod11c(ws(n[:8] + str(d1), [4,3,2,7,6,5,4,3,2]))
    return n[8:] == f"{d1}{d2}"
def pe(n):
    if len(n) == 14:
        if n[:2] != '18' or n[2] == '0': return False
        dv = 11 - ws(n[:13], [5,4,3,2,1,9,8,7,6,5,4,3,2]) % 11
        if dv > 9: dv -= 10
        return dv == int(n[13])
    if len(n) != 9: return False
    d1 = mod11c(ws(n[:7], [8,7,6,5,4,3,2]))
    d2 = mod11c(ws(n[:7] + str(d1), [9,8,7,6,5,4,3,2]))
    return n[7:] == f"{d1}{d2}"
def rj(n):
    return len(n) == 8 and n[0] in '1789' and mod11c(ws(n[:7], [2,7,6,5,4,3,2])) == int(n[7])
def rn(n):
    if n[:2] != '20' or len(n) not in (9, 10): return False
    w = list(range(len(n), 1, -1))
    d = (ws(n[:-1], w) * 10) % 11
    return (0 if d == 10 else d) == int(n[-1])
def rs(n):
    return len(n) == 10 and n[0] in '01234' and mod11c(ws(n[:9], [2,9,8,7,6,5,4,3,2])) == int(n[9])
def ro(n):
    if len(n) == 9:
        if n[0] == '0': return False
        dv = 11 - ws(n[3:8], [6,5,4,3,2]) % 11
    elif len(n) == 14:
        dv = 11 - ws(n[:13], [6,5,4,3,2,9,8,7,6,5,4,3,2]) % 11
    else: return False
    if dv >= 10: dv -= 10
    return dv == int(n[-1])
def rr(n):
    return len(n) == 9 and n[:2] == '24' and ws(n[:8], [1,2,3,4,5,6,7,8]) % 9 == int(n[8])
def sp(n):
    if n.startswith('P'):
        if len(n) != 13: return False
        d = ws(n[1:9], [1,3,4,5,6,7,8,10]) % 11 % 10
        return d == int(n[9])
    if len(n) != 12: return False
    d1 = ws(n[:8], [1,3,4,5,6,7,8,10]) % 11 % 10
    d2 = ws(n[:11], [3,2,10,9,8,7,6,5,4,3,2]) % 11 % 10
    return int(n[8]) == d1 and int(n[11]) == d2
def to(n):
    if len(n) == 11:
        if n[:2] != '29' or n[2:4] not in ('01', '02', '03', '99'): return False
        return mod11c(ws(n[:2] + n[4:10], [9,8,7,6,5,4,3,2])) == int(n[10])
    return simples9(n)

ORACULO = {
 'AC': ac, 'AL': al, 'AP': ap, 'AM': am, 'BA': ba, 'CE': ce, 'DF': df, 'ES': simples9,
 'GO': go, 'MA': lambda n: simples9(n, '12'), 'MT': mt, 'MS': lambda n: simples9(n, '28'),
 'MG': mg, 'PA': lambda n: simples9(n, '15'), 'PB': lambda n: simples9(n, '16'), 'PR': pr,
 'PE': pe, 'PI': lambda n: simples9(n, '19'), 'RJ': rj, 'RN': rn, 'RS': rs, 'RO': ro,
 'RR': rr, 'SC': simples9, 'SE': simples9, 'SP': sp, 'TO': to,
}

# Layouts: (UF, fixed prefix, length of the body after it, check digits).
# For SP the body holds the free digits that follow the first check digit.
# Random bodies follow the layout; the check digits are completed by the rule.
LAYOUTS = [
    ('AC', '01', 6, 1), ('AC', '01', 9, 2), ('AL', '24', 6, 1), ('AP', '03', 6, 1),
    ('AP', '030170', 2, 1), ('AP', '030190', 2, 1), ('AM', '', 8, 1),
    ('BA', '', 6, 2), ('BA', '', 7, 2), ('CE', '0', 7, 1), ('DF', '07', 9, 2),
    ('ES', '', 8, 1), ('GO', '10', 6, 1), ('GO', '101', 5, 1), ('GO', '11', 6, 1),
    ('GO', '15', 6, 1), ('MA', '12', 6, 1), ('MT', '', 10, 1), ('MT', '', 8, 1),
    ('MS', '28', 6, 1), ('MG', '', 11, 2), ('PA', '15', 6, 1), ('PB', '16', 6, 1),
    ('PR', '', 8, 2), ('PE', '18', 11, 1), ('PE', '', 7, 2), ('PI', '19', 6, 1),
    ('RJ', '7', 6, 1), ('RJ', '8', 6, 1), ('RN', '20', 6, 1), ('RN', '20', 7, 1),
    ('RS', '', 9, 1), ('RO', '', 8, 1), ('RO', '', 13, 1), ('RR', '24', 6, 1),
    ('SC', '', 8, 1), ('SE', '', 8, 1), ('SP', '', 10, 1), ('SP', 'P', 11, 1),
    ('TO', '2901', 6, 1), ('TO', '2902', 6, 1), ('TO', '2903', 6, 1), ('TO', '2999', 6, 1),
    ('TO', '', 8, 1),
]


def corpo(uf, prefixo, n, rnd):
    b = prefixo + ''.join(rnd.choice('0123456789') for _ in range(n))
    if uf == 'RS':
        b = rnd.choice('01234') + b[1:]
    if uf == 'RO' and n == 8:
        b = rnd.choice('123456789') + b[1:]
    if uf == 'PE' and prefixo == '18':
        b = '18' + rnd.choice('123456789') + b[3:]
    return b


def completar(uf, b, ndv):
    """Every completion of the body b by ndv check digits that the rule accepts
    (for SP the free digits after the first check digit are part of the body)."""
    if uf == 'SP' and not b.startswith('P'):
        return [b[:8] + str(x) + b[8:10] + str(y) for x in range(10) for y in range(10)
                if sp(b[:8] + str(x) + b[8:10] + str(y))]
    if uf == 'SP':
        return [b[:9] + str(x) + b[9:12] for x in range(10) if sp(b[:9] + str(x) + b[9:12])]
    ends = [str(x) for x in range(10)] if ndv == 1 else [f"{x:02d}" for x in range(100)]
    return [b + e for e in ends if ORACULO[uf](b + e)]


def main():
    ok = True
    with open(os.path.join(HERE, 'inscricoes_publicadas.tsv'), encoding='utf-8') as f:
        for linha in f:
            if linha.startswith('#') or not linha.strip():
                continue
            uf, ie, _, _ = linha.rstrip('\n').split('\t')
            d = ''.join(c for c in ie if c not in './-')
            if not ORACULO[uf](d):
                print('not valid by the published rule:', uf, ie)
                ok = False
    if not ok:
        sys.exit(1)

    rnd = random.Random(20240611)
    linhas = ['# UF\tregistration\t1 = valid by the published rule, 0 = not (generated by make_ie_table.py)']
    for uf, prefixo, n, ndv in LAYOUTS:
        for i in range(24):
            b = corpo(uf, prefixo, n, rnd)
            validos = completar(uf, b, ndv)
            if i % 2 == 0 and validos:
                ie = rnd.choice(validos)
            elif uf == 'SP' and not b.startswith('P'):
                ie = b[:8] + str(rnd.randrange(10)) + b[8:10] + str(rnd.randrange(10))
            elif uf == 'SP':
                ie = b[:9] + str(rnd.randrange(10)) + b[9:12]
            else:
                ie = b + ''.join(str(rnd.randrange(10)) for _ in range(ndv))
            linhas.append(f"{uf}\t{ie}\t{1 if ORACULO[uf](ie) else 0}")
    with open(os.path.join(HERE, 'inscricoes_geradas.tsv'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(linhas) + '\n')


if __name__ == '__main__':
    main()
