# Reads `objdump -d --no-show-raw-insn` of one object and prints every
# instruction of an innermost vector loop (a backward branch with no other
# loop inside it, around packed arithmetic) that moves a vector or floating-point register to or from the
# stack: a partial sum or a window kept in memory from one step to the
# next. x86-64 (AT&T syntax: %xmm/%ymm/%zmm against (%rsp) or (%rbp)) and
# aarch64 (q, d, s and v registers against [sp or [x29). An address with
# an index register is an array the loop walks through (a tile of outputs),
# not a value carried from step to step, and is not reported. %rbp counts only
# in a function that makes it the frame pointer (otherwise it is an
# ordinary register). A loop that calls a function is left out: the
# calling convention saves registers around the call. Plain POSIX awk.
function hex(s,   v, i, c) {
  v = 0
  s = tolower(s)
  for (i = 1; i <= length(s); i++) {
    c = index("0123456789abcdef", substr(s, i, 1))
    if (c == 0) return -1
    v = v * 16 + c - 1
  }
  return v
}
/^[0-9a-f]+ <.*>:$/ { fn = $2; next }
/\tmov +%rsp,%rbp$/ { frame[fn] = 1 }
/^ *[0-9a-f]+:\t/ {
  line = $0
  a = line; sub(/^ */, "", a); sub(/:.*/, "", a)
  sub(/^ *[0-9a-f]+:\t/, "", line)
  n++; A[n] = hex(a); T[n] = line; F[n] = fn
  nw = split(line, w, /[ \t,]+/)
  if (w[1] ~ /^(j[a-z]+|b|b\.[a-z]+|cbn?z|tbn?z)$/) {
    target = w[2]
    if (w[1] ~ /^cbn?z$/) target = w[3]
    if (w[1] ~ /^tbn?z$/) target = w[4]
    t = hex(target)
    if (t >= 0 && t < A[n]) { m++; LS[m] = t; LE[m] = A[n]; LF[m] = fn }
  }
}
END {
  for (i = 1; i <= m; i++) {
    inner = 1
    for (j = 1; j <= m; j++)
      if (j != i && LF[j] == LF[i] && LS[j] >= LS[i] && LE[j] <= LE[i] && (LS[j] > LS[i] || LE[j] < LE[i])) inner = 0
    if (!inner) continue
    # Only the vector loops: packed arithmetic on doubles or floats.
    vec = 0
    for (k = 1; k <= n; k++)
      if (F[k] == LF[i] && A[k] >= LS[i] && A[k] <= LE[i] &&
          (T[k] ~ /^v?(vfn?m(add|sub)[0-9]+p[ds]|(add|sub|mul|max|min)p[ds])[ \t]/ ||
           T[k] ~ /^(fmla|fmls|fadd|fsub|fmul|fmax|fmin)[ \t]+v[0-9]+\.[24][ds]/)) vec = 1
    if (!vec) continue
    # A call saves and restores registers as the calling convention asks:
    # such a loop is not a hot one.
    for (k = 1; k <= n; k++)
      if (F[k] == LF[i] && A[k] >= LS[i] && A[k] <= LE[i] && T[k] ~ /^(call|bl)[ \t]/) inner = 0
    if (!inner) continue
    for (k = 1; k <= n; k++) {
      if (F[k] != LF[i] || A[k] < LS[i] || A[k] > LE[i]) continue
      x = T[k]
      if ((x ~ /%[xyz]mm/ && (x ~ /\(%rsp\)/ || (frame[LF[i]] && x ~ /\(%rbp\)/))) ||
          (x ~ /(^|[ \t,])[qdsv][0-9]/ && x ~ /\[(sp|x29)(, #-?[0-9]+)?\]/))
        printf "%s %x: %s\n", LF[i], A[k], x
    }
  }
}
