# Reads a retrace log (CORVANTA_RETRACE_LOG: back-end seconds, machine seconds, retrace,
# presented, red, green and blue sums of DAC entries 1..200) and prints one line per
# phase of the start-up screen that it saw whole:
#   PHASE RETRACES PRESENTS SECONDS
# glow: entries 1..200 black while the red glow comes up; blue and red: the two
# colour-ramp cycles (blue only, red only); each ends where the next begins, the red
# one where the colour table's first green shows.
{
    kind = ""
    if ($5 == 0 && $6 == 0 && $7 == 0) kind = "black"
    else if ($5 == 0 && $6 == 0) kind = "blue"
    else if ($6 == 0 && $7 == 0) kind = "red"
    else if ($6 > 0) kind = "green"
    if (phase == "" && kind == "black") begin("glow")
    else if (phase == "glow" && kind == "blue") begin("blue")
    else if (phase == "blue" && kind == "red") begin("red")
    else if (phase == "red" && kind == "green") { begin("colour"); exit }
    if (phase != "") presents += $4
}
function begin(next_phase) {
    if (phase != "") printf "%s %d %d %.3f\n", phase, $3 - start, presents, $1 - wall
    phase = next_phase; start = $3; wall = $1; presents = 0
}
