# Reads what the running wallet shows, through Tk's send: only the tests' build of the wallet
# (build/tests/e2e/corvelle_e2e) registers as "corvelle" on its display and answers; the shipped program
# answers no send. It defines a few reading procedures there and changes nothing the program uses.
#
#   tclsh peek.tcl texts               every canvas text of the screen on top, one a line
#   tclsh peek.tcl all-texts           every canvas text of every screen, one a line
#   tclsh peek.tcl button-state X Y    the state of the button placed at (X, Y) on the screen on top
#   tclsh peek.tcl folder              the artwork folder (below assets/) the screen on top draws from
#   tclsh peek.tcl entries             the text of every entry on the screen on top's canvas, one a line
#   tclsh peek.tcl list-open           succeeds (exit 0) while a combobox's drop-down list is on screen
#
# Exit status 1 when the program cannot be reached.
package require Tk
wm withdraw .

set target ""
foreach name [winfo interps] {
    if {[string match corvelle* $name]} { set target $name; break }
}
if {$target eq ""} { puts stderr "no corvelle answers on $env(DISPLAY) (only the tests' build does)"; exit 1 }

proc remote {script} {
    global target
    return [send $target $script]
}

# The screens are frames stacked in the container's one cell; the last child is the one raised last.
set helpers {
    proc ::peek_top {} {
        set container [lindex [winfo children .] 0]
        return [lindex [winfo children $container] end]
    }
    proc ::peek_canvas_texts {w} {
        set out {}
        if {[winfo class $w] eq "Canvas"} {
            foreach id [$w find all] {
                if {[$w type $id] eq "text"} { lappend out [$w itemcget $id -text] }
            }
        }
        foreach child [winfo children $w] { lappend out {*}[::peek_canvas_texts $child] }
        return $out
    }
    proc ::peek_top_canvas {} {
        foreach c [winfo children [::peek_top]] { if {[winfo class $c] eq "Canvas"} { return $c } }
    }
    proc ::peek_folder {} {
        set top [::peek_top]
        if {[info exists ::corvelle::artwork_folder($top)]} { return $::corvelle::artwork_folder($top) }
    }
    proc ::peek_entries {} {
        set out {}
        foreach w [winfo children [::peek_top_canvas]] { if {[winfo class $w] eq "Entry"} { lappend out [$w get] } }
        return $out
    }
    proc ::peek_list_open {} {
        foreach c [winfo children [::peek_top_canvas]] {
            if {[winfo class $c] eq "TCombobox" && [winfo exists $c.popdown] && [winfo ismapped $c.popdown]} { return 1 }
        }
        return 0
    }
    proc ::peek_button_at {page x y} {
        foreach w [winfo children $page] {
            foreach c [concat $w [winfo children $w]] {
                if {[winfo class $c] ne "Button" || [winfo manager $c] ne "place"} continue
                array set p [place info $c]
                if {$p(-x) == $x && $p(-y) == $y} { return $c }
            }
        }
        return ""
    }
}
remote $helpers

switch -- [lindex $argv 0] {
    texts { foreach t [remote {::peek_canvas_texts [::peek_top]}] { puts $t } }
    all-texts { foreach t [remote {::peek_canvas_texts .}] { puts $t } }
    folder { puts [remote ::peek_folder] }
    entries { foreach t [remote ::peek_entries] { puts $t } }
    list-open { if {![remote ::peek_list_open]} { exit 3 } }
    button-state {
        lassign [lrange $argv 1 2] x y
        set b [remote [list ::peek_button_at [remote ::peek_top] $x $y]]
        if {$b eq ""} { puts stderr "no button at ($x, $y)"; exit 2 }
        puts [remote [list $b cget -state]]
    }
    default { puts stderr "unknown request [lindex $argv 0]"; exit 2 }
}
exit 0
