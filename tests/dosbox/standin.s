# A stand-in DOS program (a .COM file) for the differential tests: writes
# its name and command tail as one line to standard output, appends the same
# line to RAN.LOG, and exits with EXIT_CODE. The test puts a preamble in
# front that sets EXIT_CODE and defines the macro PROGRAM_NAME (an .ascii
# line); then: as --32, ld -m elf_i386 -Ttext 0x100, objcopy -O binary.
# A linker's stand-in that stands for a link that worked also sets
# MADE_NAME_GIVEN and defines the macro MADE_NAME (an .asciz line): it then
# makes that file, empty.
        .code16
        .text
        .globl _start
_start:
        # Line = NAME + command tail (PSP:81h, length at PSP:80h) + CR LF.
        mov     $line_tail, %di
        xor     %cx, %cx
        movb    0x80, %cl
        mov     $0x81, %si
        cld
        rep movsb
        movb    $13, (%di)
        inc     %di
        movb    $10, (%di)
        inc     %di
        mov     %di, %dx
        sub     $line, %dx
        mov     %dx, line_length
        # Standard output.
        mov     $0x40, %ah
        mov     $1, %bx
        mov     line_length, %cx
        mov     $line, %dx
        int     $0x21
        # RAN.LOG: open for writing, or create it, then append.
        mov     $0x3d01, %ax
        mov     $log_name, %dx
        int     $0x21
        jnc     opened
        mov     $0x3c, %ah
        xor     %cx, %cx
        mov     $log_name, %dx
        int     $0x21
        jc      done
opened:
        mov     %ax, %bx
        mov     $0x4202, %ax
        xor     %cx, %cx
        xor     %dx, %dx
        int     $0x21
        mov     $0x40, %ah
        mov     line_length, %cx
        mov     $line, %dx
        int     $0x21
        mov     $0x3e, %ah
        int     $0x21
.ifdef MADE_NAME_GIVEN
        # The file the linker makes: created (or emptied), then closed.
        mov     $0x3c, %ah
        xor     %cx, %cx
        mov     $made_name, %dx
        int     $0x21
        jc      done
        mov     %ax, %bx
        mov     $0x3e, %ah
        int     $0x21
.endif
done:
        mov     $0x4c, %ah
        mov     $EXIT_CODE, %al
        int     $0x21

log_name:
        .asciz  "RAN.LOG"
.ifdef MADE_NAME_GIVEN
made_name:
        MADE_NAME
.endif
line_length:
        .word   0
line:
        PROGRAM_NAME
line_tail:
        .space  132
