# TRELKRUN.COM, the launcher DosboxRunner runs inside DOSBox:
# "TRELKRUN X:\JOB.DAT". It waits for the job file to appear, runs the job,
# deletes the job file, and waits for the next one, until DOSBox is ended.
# JOB.DAT holds the program's environment block (its entries and the empty
# one that ends it), then eleven ASCIIZ texts: the program, its command tail,
# the files of its standard input and output (an empty output: the console
# file), the console file, the screen file, the status file, the drives to
# rescan (their letters: the host may have changed them since the last
# job), the current directory ("C:\SUB"), the result file and the host's
# date and time ("2026 12 31 23 59 58"). The launcher
# points handle 0 and 1 at those files and handle 2 at the console file,
# starts the program by EXEC with that environment, and meanwhile
#   - copies what the program shows through INT 10h (teletype, write string)
#     into the console file, and forces every write to handle 1 or 2 out to
#     the host at once (a seek after it), so that the runner relays it live;
#   - stops the program (exit code 255, status "K") as soon as it waits for
#     a key: INT 16h reads, INT 21h AH=01h/07h/08h/0Ah/0Ch with nothing left
#     to read on handle 0, a read of the console device;
#   - writes its final text screen into the screen file when it ends.
# When the program has ended, the result file gets its exit code as decimal
# digits (255 for a program stopped or not started); a program that could
# not be started leaves status "E" and the DOS error code in two digits.
# Between jobs the launcher's handles 0 to 2 are NUL and it holds no file open.
# Its bytes are in DosLauncher.cpp; rebuild with
#   as --32 -o l.o DosLauncher.s && ld -m elf_i386 -N -Ttext 0x100 -o l.elf l.o
# (tools/dos-launcher-bytes.sh does it and writes DosLauncher.cpp)
#   objcopy -O binary -j .text -j .data l.elf TRELKRUN.COM
        .code16
        .text
        .globl _start

        .set    KEEP, 0x1400            # bytes the launcher keeps: code, data, stack

_start:
        mov     $KEEP, %sp
        cld
        mov     $__bss_start, %di       # the BSS cleared
        mov     $_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb
        mov     %cs, launcher_psp
        mov     $0x4a, %ah              # give back the memory above KEEP
        mov     $KEEP / 16, %bx
        int     $0x21
        # The job file's name: the command tail without its leading blanks,
        # cut at the first blank or the CR.
        mov     $0x81, %si
        cld
skip_blank:
        lodsb
        cmp     $' ', %al
        je      skip_blank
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
        mov     %dx, job_name
        call    handles_to_nul

# Waits for the job file. (DOSBox takes a whole CPU whatever the program
# does, halted or not: between jobs the runner stops the DOSBox process.)
next_job:
        mov     $KEEP, %sp
        push    %cs
        pop     %ds
        push    %cs
        pop     %es
        movb    $0, key_wait
        movb    $0xff, pending_row
wait_job:
        mov     $0x3d00, %ax
        mov     job_name, %dx
        int     $0x21
        jc      wait_job

        mov     %ax, %bx
        mov     $0x4202, %ax            # its size, then back to its start
        xor     %cx, %cx
        xor     %dx, %dx
        int     $0x21
        jc      bad_job
        test    %dx, %dx
        jnz     bad_job
        mov     %ax, job_size
        mov     $0x4200, %ax
        xor     %dx, %dx
        int     $0x21
        mov     job_size, %ax           # a block of its size, in paragraphs
        add     $15, %ax
        rcr     %ax
        shr     $3, %ax
        push    %bx
        mov     %ax, %bx
        mov     $0x48, %ah
        int     $0x21
        pop     %bx
        jc      bad_job
        mov     %ax, env_seg
        mov     job_size, %cx
        push    %ds
        mov     %ax, %ds
        xor     %dx, %dx
        mov     $0x3f, %ah
        int     $0x21
        pop     %ds
        jc      bad_job
        mov     $0x3e, %ah
        int     $0x21
        mov     $0x41, %ah              # the job is taken
        mov     job_name, %dx
        int     $0x21

        # The texts behind the environment: the first place of two NULs.
        push    %ds
        mov     env_seg, %ds
        xor     %si, %si
find_env_end:
        cmpw    $0, (%si)
        je      env_end
        inc     %si
        jmp     find_env_end
env_end:
        add     $2, %si
        mov     $program, %di
        call    copy_text
        mov     $tail_text, %di
        call    copy_text
        mov     $stdin_name, %di
        call    copy_text
        mov     $stdout_name, %di
        call    copy_text
        mov     $console_name, %di
        call    copy_text
        mov     $screen_name, %di
        call    copy_text
        mov     $status_name, %di
        call    copy_text
        mov     $rescan_drives, %di
        call    copy_text
        mov     $current_dir, %di
        call    copy_text
        mov     $result_name, %di
        call    copy_text
        mov     $clock_text, %di
        call    copy_text
        pop     %ds

        # DOS's date and time: the host's (DOSBox's clock stood still while
        # the runner held it stopped).
        mov     $clock_text, %si
        call    read_number
        mov     %ax, %cx
        call    read_number
        mov     %al, %dh
        call    read_number
        mov     %al, %dl
        mov     $0x2b, %ah
        int     $0x21
        # The time of day is the BIOS's tick count (DOSBox's DOS reads it
        # there, and takes no time set through DOS): seconds * 1193180 / 65536.
        call    read_number
        movzwl  %ax, %ebx
        imull   $3600, %ebx, %ebx
        call    read_number
        movzwl  %ax, %eax
        imull   $60, %eax, %eax
        addl    %eax, %ebx
        call    read_number
        movzwl  %ax, %eax
        addl    %ebx, %eax
        movl    $1193180, %ecx
        mull    %ecx
        shrdl   $16, %edx, %eax
        push    %es
        mov     $0x40, %bx
        mov     %bx, %es
        cli
        movl    %eax, %es:0x6c
        movb    $0, %es:0x70
        sti
        pop     %es

        # The drives the host may have changed are read afresh: RESCAN on each.
        mov     $rescan_drives, %si
rescan_next:
        lodsb
        test    %al, %al
        jz      rescan_done
        push    %si
        mov     %al, %dl
        and     $0xdf, %dl
        sub     $'A', %dl
        mov     $0x0e, %ah
        int     $0x21
        movw    $0, exec_env
        movw    $empty_tail, exec_tail
        mov     %cs, exec_tail + 2
        movw    $fcb1, exec_fcb1
        mov     %cs, exec_fcb1 + 2
        movw    $fcb1, exec_fcb2
        mov     %cs, exec_fcb2 + 2
        mov     %sp, saved_sp
        mov     $rescan_program, %dx
        mov     $exec_block, %bx
        mov     $0x4b00, %ax
        int     $0x21
        cli
        mov     %cs, %bx
        mov     %bx, %ss
        mov     %cs:saved_sp, %sp
        sti
        mov     %bx, %ds
        mov     %bx, %es
        cld
        pop     %si
        mov     -1(%si), %al            # and back to the drive's root
        mov     %al, drive_root
        mov     $0x3b, %ah
        mov     $drive_root, %dx
        int     $0x21
        jmp     rescan_next
rescan_done:
        mov     current_dir, %dl        # the current drive and directory
        and     $0xdf, %dl
        sub     $'A', %dl
        mov     $0x0e, %ah
        int     $0x21
        mov     $0x3b, %ah
        mov     $current_dir, %dx
        int     $0x21

        # The command tail as DOS hands it over: its length, the text, a CR.
        mov     $tail_text, %si
        mov     %si, %di
        xor     %cx, %cx
tail_length:
        lodsb
        test    %al, %al
        jz      tail_counted
        inc     %cx
        jmp     tail_length
tail_counted:
        mov     %cl, tail_count
        add     %cx, %di
        movb    $13, (%di)
        mov     $tail_text, %si         # FCBs 1 and 2 from its first two words
        mov     $fcb1, %di              # (cleared first)
        mov     $74, %cx
        xor     %al, %al
        rep stosb
        mov     $tail_text, %si
        mov     $fcb1, %di
        mov     $0x2901, %ax
        int     $0x21
        mov     $fcb2, %di
        mov     $0x2901, %ax
        int     $0x21

        # Handles 0, 1 and 2.
        mov     $0x3d00, %ax
        mov     $stdin_name, %dx
        int     $0x21
        jc      fail_ax
        xor     %cx, %cx
        call    move_handle
        mov     $0x3c, %ah
        xor     %cx, %cx
        mov     $console_name, %dx
        int     $0x21
        jc      fail_ax
        mov     %ax, console_handle
        mov     %ax, %bx
        mov     $0x46, %ah
        mov     $2, %cx
        int     $0x21
        mov     $0x46, %ah
        mov     $1, %cx
        cmpb    $0, stdout_name
        je      stdout_set               # handle 1 is the console file too
        mov     $0x3c, %ah
        xor     %cx, %cx
        mov     $stdout_name, %dx
        int     $0x21
        jc      fail_ax
        mov     $1, %cx
        call    move_handle
        jmp     handles_done
stdout_set:
        int     $0x21
handles_done:

        mov     $0x0003, %ax            # a clear text screen of 80 x 25
        int     $0x10

        mov     $0x3510, %ax
        int     $0x21
        mov     %bx, old10
        mov     %es, old10 + 2
        mov     $0x3516, %ax
        int     $0x21
        mov     %bx, old16
        mov     %es, old16 + 2
        mov     $0x3521, %ax
        int     $0x21
        mov     %bx, old21
        mov     %es, old21 + 2
        push    %cs
        pop     %es
        mov     $0x2510, %ax
        mov     $int10, %dx
        int     $0x21
        mov     $0x2516, %ax
        mov     $int16, %dx
        int     $0x21
        mov     $0x2521, %ax
        mov     $int21, %dx
        int     $0x21

        mov     env_seg, %ax
        mov     %ax, exec_env
        movw    $tail_count, exec_tail
        mov     %cs, exec_tail + 2
        movw    $fcb1, exec_fcb1
        mov     %cs, exec_fcb1 + 2
        movw    $fcb2, exec_fcb2
        mov     %cs, exec_fcb2 + 2
        mov     %sp, saved_sp
        mov     $program, %dx
        mov     $exec_block, %bx
        mov     $0x4b00, %ax
        int     $0x21
        cli
        mov     %cs, %bx
        mov     %bx, %ss
        mov     %cs:saved_sp, %sp
        sti
        mov     %bx, %ds
        mov     %bx, %es
        cld
        pushf
        push    %ax
        mov     $0x2510, %ax            # the vectors back as they were
        lds     %cs:old10, %dx
        int     $0x21
        mov     $0x2516, %ax
        lds     %cs:old16, %dx
        int     $0x21
        mov     $0x2521, %ax
        lds     %cs:old21, %dx
        int     $0x21
        push    %cs
        pop     %ds
        pop     %ax
        popf
        jc      fail_ax
        mov     $0x4d, %ah
        int     $0x21
        mov     %al, exit_code
        call    newline_if_pending
        call    save_screen
        cmpb    $0, key_wait
        je      finish
        movb    $'K', status_text
        mov     $1, %cx
        call    write_status
        movb    $255, exit_code
        jmp     finish

# A DOS error code in AX: status "E" and its two digits, exit code 255.
fail_ax:
        push    %cs
        pop     %ds
        movb    $'E', status_text
        mov     $10, %cl
        div     %cl
        add     $0x3030, %ax
        mov     %ax, status_text + 1
        mov     $3, %cx
        call    write_status
        movb    $255, exit_code

# The result file gets the exit code; then everything is let go of.
finish:
        mov     $0x3c, %ah
        xor     %cx, %cx
        mov     $result_name, %dx
        int     $0x21
        jc      1f
        mov     %ax, %bx
        xor     %ax, %ax
        mov     exit_code, %al
        mov     $digits_end, %di
        mov     $10, %cl
2:      div     %cl
        add     $'0', %ah
        dec     %di
        mov     %ah, (%di)
        xor     %ah, %ah
        test    %al, %al
        jnz     2b
        mov     $digits_end, %cx
        sub     %di, %cx
        mov     %di, %dx
        mov     $0x40, %ah
        int     $0x21
        mov     $0x3e, %ah
        int     $0x21
1:      mov     console_handle, %bx
        test    %bx, %bx
        jz      3f
        mov     $0x3e, %ah
        int     $0x21
        movw    $0, console_handle
3:      call    handles_to_nul
        mov     env_seg, %es
        mov     $0x49, %ah
        int     $0x21
        jmp     next_job

# A job file that cannot be read: it is removed, and the next one awaited.
bad_job:
        mov     $0x41, %ah
        mov     job_name, %dx
        int     $0x21
        jmp     next_job

# Handles 0, 1 and 2 on the NUL device.
handles_to_nul:
        xor     %cx, %cx
1:      push    %cx
        mov     $0x3d02, %ax
        mov     $nul_name, %dx
        int     $0x21
        pop     %cx
        jc      2f
        call    move_handle
2:      inc     %cx
        cmp     $3, %cx
        jb      1b
        ret

# The decimal number at SI into AX (at most 65535); SI ends behind the blank after it.
read_number:
        push    %bx
        push    %cx
        push    %dx
        xor     %ax, %ax
1:      mov     (%si), %bl
        sub     $'0', %bl
        cmp     $9, %bl
        ja      2f
        mov     $10, %cx
        mul     %cx
        xor     %bh, %bh
        add     %bx, %ax
        inc     %si
        jmp     1b
2:      cmpb    $0, (%si)
        je      3f
        inc     %si
3:      pop     %dx
        pop     %cx
        pop     %bx
        ret

# Writes CX bytes of status_text into the status file.
write_status:
        push    %cx
        mov     $0x3c, %ah
        xor     %cx, %cx
        mov     $status_name, %dx
        int     $0x21
        pop     %cx
        jc      1f
        mov     %ax, %bx
        mov     $0x40, %ah
        mov     $status_text, %dx
        int     $0x21
        mov     $0x3e, %ah
        int     $0x21
1:      ret

# Copies an ASCIIZ text from DS:SI to CS:DI (at most 127 bytes are kept);
# SI ends behind its NUL.
copy_text:
        mov     $127, %cx
1:      lodsb
        test    %al, %al
        jz      2f
        jcxz    1b
        mov     %al, %cs:(%di)
        inc     %di
        dec     %cx
        jmp     1b
2:      movb    $0, %cs:(%di)
        ret

# Makes the open handle AX handle CX, and closes AX.
move_handle:
        mov     %ax, %bx
        mov     $0x46, %ah
        int     $0x21
        mov     $0x3e, %ah
        int     $0x21
        ret

# The final text screen, row by row with CR LF, into the screen file
# (nothing in a graphics mode).
save_screen:
        push    %es
        mov     $0x40, %ax
        mov     %ax, %es
        mov     %es:0x49, %al           # the video mode
        mov     $0xb800, %bp
        cmp     $7, %al
        jne     1f
        mov     $0xb000, %bp
        jmp     2f
1:      cmp     $3, %al
        ja      9f
2:      mov     %es:0x4a, %cx           # columns
        cmp     $132, %cx
        ja      9f
        mov     %cx, screen_columns
        xor     %ax, %ax
        mov     %es:0x84, %al           # rows less one
        test    %al, %al
        jnz     3f
        mov     $24, %al
3:      inc     %ax
        mov     %ax, screen_rows
        mov     %es:0x4e, %si           # the page's start
        mov     %bp, %es
        mov     $0x3c, %ah
        xor     %cx, %cx
        mov     $screen_name, %dx
        int     $0x21
        jc      9f
        mov     %ax, %bx
4:      mov     $row_buffer, %di
        mov     screen_columns, %cx
5:      mov     %es:(%si), %al
        mov     %al, (%di)
        inc     %di
        add     $2, %si
        loop    5b
        movw    $0x0a0d, (%di)
        add     $2, %di
        mov     %di, %cx
        sub     $row_buffer, %cx
        mov     $row_buffer, %dx
        mov     $0x40, %ah
        int     $0x21
        decw    screen_rows
        jnz     4b
        mov     $0x3e, %ah
        int     $0x21
9:      pop     %es
        ret

# Calls the original INT 21h.
dos:
        pushf
        lcall   *%cs:old21
        ret

# Writes CX bytes at DS:DX into the console file through the launcher's own
# handle (under its own PSP, whoever is running), and forces them out.
console_write:
        push    %ax
        push    %bx
        push    %cx
        push    %dx
        push    %cx
        mov     $0x51, %ah
        call    dos
        pop     %cx
        push    %bx
        push    %cx
        mov     %cs:launcher_psp, %bx
        mov     $0x50, %ah
        call    dos
        pop     %cx
        mov     %cs:console_handle, %bx
        mov     $0x40, %ah
        call    dos
        mov     $0x4201, %ax
        xor     %cx, %cx
        xor     %dx, %dx
        call    dos
        pop     %bx
        mov     $0x50, %ah
        call    dos
        pop     %dx
        pop     %cx
        pop     %bx
        pop     %ax
        ret

# A write-string text not ended by a line end is followed by one once
# something is shown elsewhere than on its row.
newline_if_pending:
        cmpb    $0xff, %cs:pending_row
        je      1f
        movb    $0xff, %cs:pending_row
        push    %ds
        push    %cx
        push    %dx
        push    %cs
        pop     %ds
        mov     $crlf, %dx
        mov     $2, %cx
        call    console_write
        pop     %dx
        pop     %cx
        pop     %ds
1:      ret

# INT 10h: teletype (AH=0Eh) and write string (AH=13h) text is copied into
# the console file, then the BIOS shows it.
int10:
        cmp     $0x0e, %ah
        je      teletype
        cmp     $0x13, %ah
        je      write_string
        ljmp    *%cs:old10
teletype:
        call    newline_if_pending
        push    %ds
        push    %cx
        push    %dx
        push    %cs
        pop     %ds
        mov     %al, one_char
        mov     $one_char, %dx
        mov     $1, %cx
        call    console_write
        pop     %dx
        pop     %cx
        pop     %ds
        ljmp    *%cs:old10
write_string:
        jcxz    9f
        cmpb    $0xff, %cs:pending_row
        je      1f
        cmp     %dh, %cs:pending_row
        je      1f
        call    newline_if_pending
1:      push    %ax
        push    %bx
        push    %cx
        push    %dx
        push    %si
        push    %ds
        push    %dx
        push    %es
        pop     %ds
        mov     %bp, %si
        test    $2, %al
        jnz     3f
        add     %cx, %si                # plain characters: written as they are
        mov     %bp, %dx
        call    console_write
        jmp     6f
3:      push    %cs                     # characters and attributes: the characters
        pop     %ds                     # go through one_char one by one
        mov     %bp, %si
4:      mov     %es:(%si), %al
        mov     %al, one_char
        push    %cx
        mov     $one_char, %dx
        mov     $1, %cx
        call    console_write
        pop     %cx
        add     $2, %si
        loop    4b
        dec     %si                     # SI behind the last character
6:      pop     %dx
        movb    $0xff, %cs:pending_row
        cmpb    $10, %es:-1(%si)
        je      7f
        mov     %dh, %cs:pending_row
7:      pop     %ds
        pop     %si
        pop     %dx
        pop     %cx
        pop     %bx
        pop     %ax
9:      ljmp    *%cs:old10

# INT 16h: a read of a key stops the program; so does any call once it is
# being stopped.
int16:
        cmpb    $0, %cs:key_wait
        jne     key_wait_seen
        cmp     $0x00, %ah
        je      key_wait_seen
        cmp     $0x10, %ah
        je      key_wait_seen
        cmp     $0x20, %ah
        je      key_wait_seen
        ljmp    *%cs:old16

# Stops the running program (it waits for a key that never comes); DOS goes
# back to its parent. Every program of the chain below the launcher stops at
# its next DOS or keyboard call.
key_wait_seen:
        movb    $1, %cs:key_wait
        call    newline_if_pending
        mov     $0x4cff, %ax
        ljmp    *%cs:old21

int21:
        sti
        cmpb    $0, %cs:key_wait
        jne     being_stopped
        cmp     $0x40, %ah
        je      write_handle
        cmp     $0x3c, %ah
        je      create_file
        cmp     $0x3d, %ah
        je      open_file
        cmp     $0x3f, %ah
        je      read_handle
        cmp     $0x02, %ah
        je      write_stdout
        cmp     $0x09, %ah
        je      write_stdout
        cmp     $0x06, %ah
        je      direct_console
        cmp     $0x01, %ah
        je      read_stdin
        cmp     $0x07, %ah
        je      read_stdin
        cmp     $0x08, %ah
        je      read_stdin
        cmp     $0x0a, %ah
        je      read_stdin
        cmp     $0x0c, %ah
        je      flush_and_read
pass:
        ljmp    *%cs:old21

being_stopped:
        push    %ax
        push    %bx
        mov     $0x51, %ah
        call    dos
        cmp     %cs:launcher_psp, %bx
        pop     %bx
        pop     %ax
        je      pass
        jmp     key_wait_seen

flush_and_read:
        cmp     $0x01, %al
        je      read_stdin
        cmp     $0x07, %al
        je      read_stdin
        cmp     $0x08, %al
        je      read_stdin
        cmp     $0x0a, %al
        je      read_stdin
        jmp     pass

# CON opened or created for writing by the program is the console: a copy
# of its handle 2. (Opened for reading, CON stays the device: reading it
# waits for a key.)
open_file:
        test    $3, %al
        jz      pass
create_file:
        push    %si
        push    %ax
        mov     %dx, %si
        lodsb
        and     $0xdf, %al
        cmp     $'C', %al
        jne     1f
        lodsb
        and     $0xdf, %al
        cmp     $'O', %al
        jne     1f
        lodsb
        and     $0xdf, %al
        cmp     $'N', %al
        jne     1f
        lodsb
        test    %al, %al
        jz      2f
        cmp     $':', %al
        je      2f
        cmp     $'.', %al
        je      2f
1:      pop     %ax
        pop     %si
        jmp     pass
2:      pop     %ax
        pop     %si
        push    %bx
        mov     $2, %bx
        mov     $0x45, %ah
        call    dos
        pop     %bx
        lret    $2

# A character read from standard input waits for a key when nothing is
# left to read there.
read_stdin:
        push    %ax
        push    %bx
        mov     $0x4406, %ax
        xor     %bx, %bx
        call    dos
        jc      1f
        test    %al, %al
        jnz     1f
        pop     %bx
        pop     %ax
        jmp     key_wait_seen
1:      pop     %bx
        pop     %ax
        jmp     pass

# A read of a handle that is the console device waits for a key.
read_handle:
        push    %ax
        push    %dx
        mov     $0x4400, %ax
        call    dos
        jc      1f
        and     $0x81, %dl
        cmp     $0x81, %dl
        jne     1f
        pop     %dx
        pop     %ax
        jmp     key_wait_seen
1:      pop     %dx
        pop     %ax
        jmp     pass

direct_console:
        cmp     $0xff, %dl
        je      pass
write_stdout:
        call    newline_if_pending
        call    dos
        push    %ax
        push    %bx
        push    %cx
        push    %dx
        mov     $1, %bx
        jmp     force_out

# A write to any handle is forced out: handle 1 or 2, or a CON the program
# opened itself (a file's writes go out a little sooner than DOSBox would).
write_handle:
        call    newline_if_pending
        call    dos
        push    %ax
        push    %bx
        push    %cx
        push    %dx
force_out:
        pushf
        mov     $0x4201, %ax
        xor     %cx, %cx
        xor     %dx, %dx
        call    dos
        popf
        pop     %dx
        pop     %cx
        pop     %bx
        pop     %ax
        lret    $2

crlf:
        .ascii  "\r\n"
nul_name:
        .asciz  "NUL"
rescan_program:
        .asciz  "Z:\\RESCAN.COM"
empty_tail:
        .byte   0, 13
drive_root:
        .asciz  "C:\\"
job_name:
        .word   0
old10:  .long   0
old16:  .long   0
old21:  .long   0
launcher_psp:
        .word   0
console_handle:
        .word   0
saved_sp:
        .word   0
job_size:
        .word   0
env_seg:
        .word   0
screen_columns:
        .word   0
screen_rows:
        .word   0
exec_block:
exec_env:
        .word   0
exec_tail:
        .word   tail_count, 0
exec_fcb1:
        .word   fcb1, 0
exec_fcb2:
        .word   fcb2, 0
pending_row:
        .byte   0xff
key_wait:
        .byte   0
exit_code:
        .byte   0
one_char:
        .byte   0
status_text:
        .space  3
digits:
        .space  3
digits_end:
        .bss
tail_count:
        .space  1
tail_text:
        .space  129
fcb1:   .space  37
fcb2:   .space  37
program:
        .space  128
stdin_name:
        .space  128
stdout_name:
        .space  128
console_name:
        .space  128
screen_name:
        .space  128
status_name:
        .space  128
rescan_drives:
        .space  128
current_dir:
        .space  128
result_name:
        .space  128
clock_text:
        .space  128
row_buffer:
        .space  136
