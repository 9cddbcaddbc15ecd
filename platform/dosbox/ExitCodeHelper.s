# The helper that DosboxRunner runs inside DOSBox right after the user's
# program: writes the program's exit code (DOS function 4Dh) as decimal
# digits into the file named on its command line, since DOSBox's own exit
# status never carries it. Its bytes are in DosboxRunner.cpp; rebuild with
#   as --32 -o h.o ExitCodeHelper.s && ld -m elf_i386 -Ttext 0x100 -o h.elf h.o
#   objcopy -O binary h.elf EXITCODE.COM
        .code16
        .text
        .globl _start
_start:
        mov     $0x4d, %ah
        int     $0x21
        mov     %al, code
        # The file name: the command tail without its leading blanks, cut at
        # the first blank or the CR that ends it.
        mov     $0x81, %si
        cld
skip:
        lodsb
        cmp     $' ', %al
        je      skip
        dec     %si
        mov     %si, %dx
find_end:
        lodsb
        cmp     $' ', %al
        je      name_end
        cmp     $13, %al
        je      name_end
        cmp     $0xff, %si
        jb      find_end
name_end:
        movb    $0, -1(%si)
        mov     $0x3c, %ah
        xor     %cx, %cx
        int     $0x21
        jc      done
        mov     %ax, %bx
        # Decimal digits, last digit first, written backwards from digits_end.
        xor     %ax, %ax
        mov     code, %al
        mov     $digits_end, %di
        mov     $10, %cl
next_digit:
        div     %cl
        add     $'0', %ah
        dec     %di
        mov     %ah, (%di)
        xor     %ah, %ah
        test    %al, %al
        jnz     next_digit
        mov     $digits_end, %cx
        sub     %di, %cx
        mov     %di, %dx
        mov     $0x40, %ah
        int     $0x21
        mov     $0x3e, %ah
        int     $0x21
done:
        mov     $0x4c00, %ax
        int     $0x21

code:
        .byte   0
digits:
        .space  3
digits_end:
